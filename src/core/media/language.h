#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "core/errors.h"

namespace quillane {

// One entry of the ISO 639-3 table. Records live in the compiled table and are never built
// elsewhere; states point at them, so two records are the same language exactly when their
// addresses are equal. Codes are lower case; names are UTF-8.
struct Language {
    const char* name;
    const char* part1;  // ISO 639-1, may be empty
    const char* part2b; // ISO 639-2 bibliographic, may be empty
    const char* part2t; // ISO 639-2 terminologic, may be empty
    const char* part3;  // ISO 639-3

    QString name_text() const { return QString::fromUtf8(name); }
    QString part3_text() const { return QString::fromLatin1(part3); }

    // The entry that has this text as one of its codes (part1, part2b, part2t, part3; exact,
    // codes are lower case), else as its reference name (in any letter case).
    // Throws LanguageNotFoundError when there is none.
    static const Language& match(const QString& text);
    // Throws LanguageNotFoundError when no entry has this three-letter code.
    static const Language& from_part3(QStringView code);
    static const Language& from_part3(const QString& code) { return from_part3(QStringView(code)); }
};

class LanguageNotFoundError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// Every entry of the ISO 639-3 table, ordered by part3. Generated at build time.
extern const std::span<const Language> ALL_LANGUAGES;
// The indexes in ALL_LANGUAGES of the entries that have a name, ordered by name in byte
// order, entries of equal name in table order. Generated at build time.
extern const std::span<const std::uint16_t> LANGUAGES_BY_NAME;

// The language a file name carries as a two- or three-letter code between separators
// ("Show.en.srt", "Fr_Show.srt"); lower-case codes win over upper-case, upper over mixed.
// filename has its extension and no folders. nullptr when none is found.
const Language* detect_language_from_filename(const QString& filename);

// The reference name of the language that language_str (lower-cased) matches; absent for an
// empty text or no match. "EN" gives "English"; "en-US" gives nothing.
std::optional<QString> get_full_language_str(const QString& language_str);

} // namespace quillane
