/*
 * Reads settings from TOML text and changes single values in it while leaving the rest of the
 * text, comments and layout included, as it was written. The text and its parsed tree are kept
 * side by side: get() and has_table() read the tree, whereas set() uses the source positions in
 * the tree to edit the text. Each edit is parsed again and accepted only if the result equals the
 * intended tree, and then text and tree are replaced together.
 */
#include "core/settings/toml_document.h"

#include <toml++/toml.h>

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace quillane {

struct TomlDocument::Parsed {
    toml::table table;
};

namespace {

// Borrows the bytes, so the array must stay alive and unchanged while the view is used.
std::string_view view_of(const QByteArray& text) {
    return {text.constData(), static_cast<size_t>(text.size())};
}

// Turns the library's error into TomlParseError with its position. set() relies on that type to
// pass over a candidate that is not valid TOML.
toml::table parse_table(const QByteArray& text) {
    try {
        return toml::parse(view_of(text));
    } catch (const toml::parse_error& e) {
        throw TomlParseError(
            QStringLiteral("%1 (line %2, column %3)")
                .arg(QString::fromUtf8(e.description().data(),
                                       static_cast<qsizetype>(e.description().size())))
                .arg(e.source().begin.line)
                .arg(e.source().begin.column));
    }
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

toml::array string_array(const QStringList& list) {
    toml::array array;
    for (const QString& entry : list)
        array.push_back(utf8(entry));
    return array;
}

// Strings become UTF-8 and qint64 is cast, because it is not the same type as int64_t on every
// platform. bool and double go in unchanged through the last branch.
void assign(toml::table& table, const QString& key, const TomlValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                table.insert_or_assign(utf8(key), utf8(v));
            else if constexpr (std::is_same_v<T, QStringList>)
                table.insert_or_assign(utf8(key), string_array(v));
            else if constexpr (std::is_same_v<T, qint64>)
                table.insert_or_assign(utf8(key), static_cast<int64_t>(v));
            else
                table.insert_or_assign(utf8(key), v);
        },
        value);
}

QByteArray quoted(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7F)
                out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
            else
                out += c;
        }
    }
    return out + '"';
}

// A dot is not a bare character, so a.b is written as one quoted key and not as two nested ones.
// An empty key is quoted too.
QByteArray format_key(const QString& key) {
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return bare.match(key).hasMatch() ? key.toUtf8() : quoted(key);
}

QByteArray format_double(double d) {
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    QByteArray out(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // to_chars() writes 1.0 as 1, which would be read back as an integer and fail the comparison
    // in set(). With the suffix it is 1.0; 1e+30 already reads as a float.
    if (!out.contains('.') && !out.contains('e'))
        out += ".0";
    return out;
}

// Byte offsets of line starts and of (line, column) positions as toml++ reports them: both
// 1-based, columns counted in code points, a byte-order mark not counted.
class Positions {
public:
    explicit Positions(const QByteArray& text) : _text(text) {
        // Column 1 of the first line lies after a byte-order mark, which takes three bytes.
        _line_starts.push_back(text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                _line_starts.push_back(i + 1);
    }

    qsizetype offset(const toml::source_position& pos) const {
        // Lines count from 1. at() throws for a position that was never set, so the tree must come
        // from parsed text.
        qsizetype at = _line_starts.at(pos.line - 1);
        for (uint32_t column = 1; column < pos.column && at < _text.size(); ++column) {
            ++at;
            // Skips the continuation bytes of a UTF-8 character, so that a step covers one code
            // point. In a line "é = 1" the value is at column 5: the steps reach bytes 2, 3, 4 and
            // 5, and 5 is its offset.
            while (at < _text.size() && (static_cast<unsigned char>(_text[at]) & 0xC0) == 0x80)
                ++at;
        }
        return at;
    }

    // Offset just past the line that holds `at` (its line feed included).
    qsizetype end_of_line(qsizetype at) const {
        const qsizetype lf = _text.indexOf('\n', at);
        return lf < 0 ? _text.size() : lf + 1;
    }

    // Offset of the first table header line, or the end of the text.
    qsizetype first_header() const {
        // Looks at the first non-blank character alone, so a line inside a multi-line array can
        // pass for a header. set() rejects the edit if that puts the key in the wrong place.
        for (qsizetype start : _line_starts) {
            qsizetype i = start;
            while (i < _text.size() && (_text[i] == ' ' || _text[i] == '\t'))
                ++i;
            if (i < _text.size() && _text[i] == '[')
                return start;
        }
        return _text.size();
    }

private:
    const QByteArray& _text;
    std::vector<qsizetype> _line_starts;
};

QByteArray newline_of(const QByteArray& text) {
    return text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
}

// Inserts `line` (without its line ending) at `at`, which is a line start or the text's end.
QByteArray insert_line(const QByteArray& text, qsizetype at, const QByteArray& line) {
    const QByteArray nl = newline_of(text);
    QByteArray out = text;
    // Without a line end here the new line would run on from the last one.
    if (at == out.size() && !out.isEmpty() && !out.endsWith('\n')) {
        out += nl;
        at = out.size();
    }
    out.insert(at, line + nl);
    return out;
}

// Leaves a blank line before the header unless the text is empty: "x = 1" gets its line end if
// missing, then a blank line, [section] and the new key.
QByteArray append_table(const QByteArray& text, const QString& section, const QByteArray& line) {
    const QByteArray nl = newline_of(text);
    QByteArray out = text;
    if (!out.isEmpty()) {
        if (!out.endsWith('\n'))
            out += nl;
        out += nl;
    }
    return out + '[' + format_key(section) + ']' + nl + line + nl;
}

// The byte offset just past the last value written directly in `table`, or just past its
// header when it has no values yet. Absent for a table without a source position.
std::optional<qsizetype> after_last_value(const toml::table& table, const Positions& positions) {
    std::optional<toml::source_position> last;
    // The table iterates by key, not in file order, so the largest end position has to be searched
    // for.
    for (const auto& [name, node] : table) {
        const toml::table* sub = node.as_table();
        // The contents of such a sub-table stand under another header or come from dotted keys, so
        // its end says nothing about where this table's own values stop. An inline table is a
        // value like others.
        if (sub && !sub->is_inline())
            continue;
        if (!last || *last < node.source().end)
            last = node.source().end;
    }
    if (!last) {
        if (!table.source().begin)
            return std::nullopt;
        last = table.source().begin;
    }
    // Going to the end of the line keeps a trailing comment with its value.
    return positions.end_of_line(positions.offset(*last));
}

} // namespace

// Invalid text throws TomlParseError and no object is made, so a document starts out with text and
// tree that agree.
TomlDocument::TomlDocument(const QByteArray& utf8_text)
    : _text(utf8_text), _parsed(std::make_unique<Parsed>(Parsed{parse_table(utf8_text)})) {}

// Defaulted here, where Parsed is a complete type, as unique_ptr needs to delete it.
TomlDocument::~TomlDocument() = default;
TomlDocument::TomlDocument(TomlDocument&&) noexcept = default;
TomlDocument& TomlDocument::operator=(TomlDocument&&) noexcept = default;

bool TomlDocument::has_table(const QString& section) const {
    return _parsed->table.get_as<toml::table>(utf8(section)) != nullptr;
}

std::optional<TomlValue> TomlDocument::get(const QString& section, const QString& key) const {
    const toml::table* table = _parsed->table.get_as<toml::table>(utf8(section));
    const toml::node* node = table ? table->get(utf8(key)) : nullptr;
    if (!node)
        return std::nullopt;
    if (const auto* v = node->as_string())
        return QString::fromStdString(v->get());
    if (const auto* v = node->as_boolean())
        return v->get();
    if (const auto* v = node->as_integer())
        return static_cast<qint64>(v->get());
    if (const auto* v = node->as_floating_point())
        return v->get();
    // Entries that are not strings are dropped: [1, "a"] gives a list with just "a". Dates and
    // tables fall through to the absent result below.
    if (const auto* array = node->as_array()) {
        QStringList list;
        for (const toml::node& entry : *array)
            if (const auto* s = entry.as_string())
                list.append(QString::fromStdString(s->get()));
        return list;
    }
    return std::nullopt;
}

QByteArray TomlDocument::format_value(const TomlValue& value) {
    return std::visit(
        [](const auto& v) -> QByteArray {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, qint64>)
                return QByteArray::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return format_double(v);
            else if constexpr (std::is_same_v<T, QString>)
                return quoted(v);
            else {
                QByteArrayList entries;
                for (const QString& entry : v)
                    entries.append(quoted(entry));
                return '[' + entries.join(", ") + ']';
            }
        },
        value);
}

// Tries several places for the key and keeps the first whose text parses to the expected tree.
// When it throws, the document is unchanged.
void TomlDocument::set(const QString& section, const QString& key, const TomlValue& value) {
    toml::table& root = _parsed->table;
    const toml::node* section_node = root.get(utf8(section));
    if (section_node && !section_node->is_table())
        throw TomlEditError(
            QStringLiteral("Cannot store %1.%2: %1 is not a table").arg(section, key));

    // A copy that shows what the edited text must mean. It serves for comparison only, because
    // nodes inserted into it have no source position.
    toml::table expected = root;
    if (!expected.contains(utf8(section)))
        expected.insert(utf8(section), toml::table{});
    assign(*expected.get_as<toml::table>(utf8(section)), key, value);

    const QByteArray formatted = format_value(value);
    const QByteArray key_line = format_key(key) + " = " + formatted;
    const Positions positions(_text);
    std::vector<QByteArray> candidates;
    const toml::table* table = section_node ? section_node->as_table() : nullptr;
    if (!table) {
        candidates.push_back(append_table(_text, section, key_line));
    } else if (const toml::node* existing = table->get(utf8(key))) {
        const qsizetype begin = positions.offset(existing->source().begin);
        const qsizetype end = positions.offset(existing->source().end);
        // Only the bytes of the value are exchanged. Setting 7 in "k = 10 # c" replaces offsets 4
        // to 6 and gives "k = 7 # c".
        candidates.push_back(QByteArray(_text).replace(begin, end - begin, formatted));
    } else {
        // The places are listed in order of preference, beginning with the line after the
        // section's last value.
        if (const auto at = after_last_value(*table, positions))
            candidates.push_back(insert_line(_text, *at, key_line));
        // Tables made only by dotted keys or by headers of their sub-tables have no place of
        // their own: a dotted key before the first header, or a header of their own at the end.
        candidates.push_back(
            insert_line(_text, positions.first_header(), format_key(section) + '.' + key_line));
        candidates.push_back(append_table(_text, section, key_line));
    }

    for (const QByteArray& candidate : candidates) {
        // A candidate that does not parse, such as one that repeats a header, is simply skipped.
        try {
            toml::table reparsed = parse_table(candidate);
            // Valid TOML is not enough: the new line may have landed in another table, which shows
            // as a difference here.
            if (reparsed != expected)
                continue;
            // Both change together, so the positions in the new tree fit the new text for the next
            // set().
            _text = candidate;
            _parsed->table = std::move(reparsed);
            return;
        } catch (const TomlParseError&) {
        }
    }
    // Reached, for example, when a key is to be added to s = { a = 1 }: a line below it lands
    // outside s, and neither a dotted key nor a header may extend an inline table.
    throw TomlEditError(
        QStringLiteral("Cannot store %1.%2: the table is written in a form that cannot take it")
            .arg(section, key));
}

} // namespace quillane
