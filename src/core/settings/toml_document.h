#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace quillane {

// The value kinds the settings use. An array reads as the list of its text entries.
using TomlValue = std::variant<bool, qint64, double, QString, QStringList>;

class TomlParseError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

class TomlEditError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// A TOML text edited in place. toml++ parses it and tells where each value sits; a change
// rewrites only the characters of that value, so comments, blank lines, key order and the
// quoting of untouched values stay exactly as the user wrote them. A new key goes on a line
// after the last value of its table, a new table at the end of the text. Every edit is parsed
// again and checked against the intended result before it is kept, so an edit never yields a
// text that means something else.
class TomlDocument {
public:
    // Throws TomlParseError when the text is not valid UTF-8 or not valid TOML.
    explicit TomlDocument(const QByteArray& utf8_text);
    ~TomlDocument();
    TomlDocument(TomlDocument&&) noexcept;
    TomlDocument& operator=(TomlDocument&&) noexcept;

    // Absent when the table or the key is missing, or the value is a table, date or time.
    std::optional<TomlValue> get(const QString& section, const QString& key) const;
    bool has_table(const QString& section) const;

    // Throws TomlEditError when the table exists in a form that cannot take the key
    // (for example an inline table, or a value that is not a table).
    void set(const QString& section, const QString& key, const TomlValue& value);

    const QByteArray& text() const { return _text; }

    // The TOML form of a value as set() writes it.
    static QByteArray format_value(const TomlValue& value);

private:
    struct Parsed;

    QByteArray _text;
    std::unique_ptr<Parsed> _parsed;
};

} // namespace quillane
