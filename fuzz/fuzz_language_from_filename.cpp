// File names -> language. A found language is one that a two- or three-letter part of the name
// between separators names; a name made of a known code between separators finds that code's
// language.
#include "fuzz_check.h"

#include "core/media/language.h"

#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillane;

namespace {

// Compares without regard to case by lowering the part, then looks at the language's codes and
// last at its full name, so a part such as "English" counts as well as a short code. A code field
// may be empty, and an empty one is skipped rather than compared.
bool names(const Language& language, const QString& part) {
    const QString lower = part.toLower();
    for (const char* code : {language.part1, language.part2b, language.part2t, language.part3})
        if (*code && lower == QLatin1String(code))
            return true;
    return lower == language.name_text().toLower();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // FuzzedDataProvider takes integers from the end of the input, so the file name is the input's
    // leading bytes.
    const auto index = fdp.ConsumeIntegral<uint16_t>();
    const std::string bytes = fdp.ConsumeRemainingBytesAsString();
    const QString filename = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    if (const Language* found = detect_language_from_filename(filename)) {
        static const QRegularExpression part(QStringLiteral("[A-Za-z]+"));
        bool named = false;
        for (auto it = part.globalMatch(filename); it.hasNext() && !named;)
            named = names(*found, it.next().captured());
        fuzz_check(named, "a found language is named by a part of the file name", filename);
    }
    if (const auto full = get_full_language_str(filename))
        fuzz_check(*full == Language::match(filename.toLower()).name_text(),
                   "the full name is the matched language's", filename);

    // The remainder keeps any 16-bit index inside the table.
    const Language& language = ALL_LANGUAGES[index % ALL_LANGUAGES.size()];
    for (const char* code : {language.part1, language.part2b, language.part3}) {
        if (!*code)
            continue;
        const QString name = QStringLiteral("x.%1.srt").arg(QLatin1String(code));
        const Language* found = detect_language_from_filename(name);
        // Compares addresses, not contents: detection must return the very table entry that
        // match() refers to. An equal copy would fail, and so would a null result.
        fuzz_check(found == &Language::match(QLatin1String(code)),
                   "a code between separators finds its language", name);
    }
    return 0;
}
