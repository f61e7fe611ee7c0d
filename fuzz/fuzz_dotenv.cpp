// .env lines. Any text gives entries whose names have the NAME form; a value written
// single-quoted reads back literally, and written double-quoted with its escapes reads back equal.
#include "fuzz_check.h"

#include "core/settings/dotenv.h"

#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillane;

namespace {

// A fixed environment keeps a saved input reproducible on any machine, while offering both a name
// that is set and names that are not.
std::optional<QString> environment(const QString& name) {
    if (name == QLatin1String("HOME"))
        return QStringLiteral("/home/user");
    return std::nullopt;
}

// Works in one pass over the source, so the backslashes it adds are not escaped again: a"b becomes
// a\"b. A dollar sign is left as it is, which the caller has to allow for.
QString escaped(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // The value must be taken first, as the next call consumes all that is left.
    const std::string value_bytes = fdp.ConsumeRandomLengthString(64);
    const std::string text_bytes = fdp.ConsumeRemainingBytesAsString();
    const QString text = QString::fromUtf8(text_bytes.data(), qsizetype(text_bytes.size()));

    static const QRegularExpression name_form(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    const DotenvEntries entries = parse_dotenv(text, environment);
    // The two-character line end comes first in the pattern, so "a\r\nb" counts as two lines and
    // not three. The count is only an upper limit, as a line need not give an entry.
    const qsizetype line_count =
        text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).size();
    fuzz_check(entries.size() <= line_count, "at most one entry a line");
    for (const auto& [name, value] : entries)
        fuzz_check(name_form.match(name).hasMatch(), "names have the NAME form", name);

    const QString value = QString::fromUtf8(value_bytes.data(), qsizetype(value_bytes.size()));
    // A single quote would end the value early, and this form has no escape for it or for line
    // ends. Backslashes and "${" stay in the test and must come back unchanged.
    if (!value.contains(QLatin1Char('\'')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1Char('\r'))) {
        const DotenvEntries literal =
            parse_dotenv(QStringLiteral("X='") + value + QLatin1Char('\''), environment);
        fuzz_check(literal.size() == 1 && literal[0].second == value,
                   "a single-quoted value reads literally", value);
    }
    // "${" is left out because escaped() does not protect it from expansion. Line ends may stay,
    // as they are written as escapes and the text remains one line.
    if (!value.contains(QLatin1String("${"))) {
        const DotenvEntries quoted = parse_dotenv(QStringLiteral("export Y = \"") + escaped(value) +
                                                      QStringLiteral("\" # note"),
                                                  environment);
        // The size is tested first, so quoted[0] is not reached when nothing was parsed.
        fuzz_check(quoted.size() == 1 && quoted[0].second == value,
                   "a double-quoted value reads back through its escapes", value);
    }
    return 0;
}
