/*
 * Finds the closest .env file going upwards, parses it into an ordered list of names and values,
 * and puts those not yet set into the process environment. Parsing handles one line at a time: the
 * value is unquoted first, then its ${...} references are replaced. The parser reaches the
 * environment through a function passed in, so it can run without touching the real one.
 */
#include "core/settings/dotenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillane {

namespace {

// A backslash and the character after it are taken as a pair, so an escaped backslash followed by
// n gives a backslash and an n, not a line feed. Unknown pairs are kept whole, as is a lone
// backslash at the end.
QString unescape_double_quoted(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '"':
            out += QLatin1Char('"');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

// The raw value after '=': its text and whether it was single-quoted (then taken literally).
std::pair<QString, bool> read_value(const QString& raw) {
    const QString value = raw.trimmed();
    for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        if (!value.startsWith(quote))
            continue;
        const qsizetype close = [&] {
            // In double quotes a backslash skips the next character, so \" does not end the value.
            // Text after the closing quote is dropped.
            for (qsizetype i = 1; i < value.size(); ++i) {
                if (quote == QLatin1Char('"') && value[i] == QLatin1Char('\\'))
                    ++i;
                else if (value[i] == quote)
                    return i;
            }
            return qsizetype(-1);
        }();
        if (close < 0)
            break; // an unclosed quote is read as plain text
        // For 'ab' the closing quote is at index 3, so two characters are taken from index 1.
        const QString inner = value.mid(1, close - 1);
        if (quote == QLatin1Char('\''))
            return {inner, true};
        return {unescape_double_quoted(inner), false};
    }
    // The # needs white space before it: a#b stays whole, while a #b gives a.
    static const QRegularExpression comment(QStringLiteral("\\s#"));
    const qsizetype hash = value.indexOf(comment);
    return {(hash < 0 ? value : value.left(hash)).trimmed(), false};
}

} // namespace

std::optional<QString> find_dotenv(const QString& start_dir) {
    // Made absolute so that a relative start can still be followed up to the root, where cdUp()
    // fails and ends the search.
    QDir dir(QFileInfo(start_dir).absoluteFilePath());
    while (true) {
        const QString candidate = dir.filePath(QStringLiteral(".env"));
        if (QFileInfo(candidate).isFile())
            return candidate;
        if (!dir.cdUp())
            return std::nullopt;
    }
}

DotenvEntries
parse_dotenv(const QString& text,
             const std::function<std::optional<QString>(const QString&)>& environment) {
    static const QRegularExpression line_form(
        QStringLiteral("^\\s*(?:export\\s+)?([A-Za-z_][A-Za-z0-9_.]*)\\s*=(.*)$"));
    static const QRegularExpression reference(
        QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_.]*)(?::-([^}]*))?\\}"));
    DotenvEntries entries;
    // References are resolved from the environment first, then from the entries read so far,
    // latest first. A variable set to an empty string counts as found, so the fallback is for
    // unset names only.
    const auto lookup = [&](const QString& name) -> std::optional<QString> {
        if (auto value = environment(name))
            return value;
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            if (it->first == name)
                return it->second;
        return std::nullopt;
    };
    // \r\n stands first so that it counts as one line end. Splitting before quotes are read means
    // a quoted value cannot span lines.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = line_form.match(line);
        if (!match.hasMatch())
            continue;
        auto [value, literal] = read_value(match.captured(2));
        if (!literal) {
            QString expanded;
            qsizetype from = 0;
            // The matches run over the original value, so inserted text is not expanded again.
            // With HOST=a, x${HOST}y matches from 1 to 8: "x" and "a" are added, from becomes 8,
            // and the remaining "y" gives xay.
            auto it = reference.globalMatch(value);
            while (it.hasNext()) {
                const QRegularExpressionMatch ref = it.next();
                expanded += value.mid(from, ref.capturedStart() - from);
                expanded += lookup(ref.captured(1)).value_or(ref.captured(2));
                from = ref.capturedEnd();
            }
            value = expanded + value.mid(from);
        }
        entries.append({match.captured(1), value});
    }
    return entries;
}

std::optional<QString> load_nearest_dotenv(const QString& start_dir) {
    const std::optional<QString> path = find_dotenv(start_dir);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    // A file that exists but cannot be opened gives the same absent result as no file.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto environment = [](const QString& name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    // The whole text is parsed before the first variable is set, so the lookups see the
    // environment as it was at the start. A variable that is set but empty is also kept.
    for (const auto& [name, value] : parse_dotenv(QString::fromUtf8(file.readAll()), environment)) {
        const QByteArray key = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(key.constData()))
            qputenv(key.constData(), value.toLocal8Bit());
    }
    return path;
}

} // namespace quillane
