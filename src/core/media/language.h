#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "core/errors.h"

namespace quillane {

// The texts of the compiled language table one after another, each ending in '\0'. Generated at
// build time.
extern const char LANGUAGE_TEXTS[];

// A text of the compiled table, held as its place in LANGUAGE_TEXTS. The table holds no pointers:
// the loader would have to relocate them at every start, copying the whole table (about 600 KB)
// into the process's private memory.
struct LanguageText {
    std::uint32_t offset;

    const char* c_str() const { return LANGUAGE_TEXTS + offset; }
    operator const char*() const { return c_str(); }
};

// One entry of the ISO 639-3 table. Records live in the compiled table and are never built
// elsewhere; states point at them, so two records are the same language exactly when their
// addresses are equal. Codes are lower case; names are UTF-8.
struct Language {
    LanguageText name;
    LanguageText part1;  // ISO 639-1, may be empty
    LanguageText part2b; // ISO 639-2 bibliographic, may be empty
    LanguageText part2t; // ISO 639-2 terminologic, may be empty
    LanguageText part3;  // ISO 639-3

    QString name_text() const { return QString::fromUtf8(name.c_str()); }
    QString part3_text() const { return QString::fromLatin1(part3.c_str()); }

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

// The entry that has this text as one of its codes (exact; codes are lower case), else as its
// reference name (any letter case); nullptr when there is none.
const Language* find_language(const QString& text);

// The language a file name carries as a two- or three-letter code between separators
// ("Show.en.srt", "Fr_Show.srt"); lower-case codes win over upper-case, upper over mixed. Words
// that name no language (core/media/file_name_words.h: "sdh", "web", the "BR" of "pt-BR" ...)
// are passed over; a code such a word's separator hid from the expressions is still found. Without
// a code, the last full language name ("Show.English.srt",
// "Show.Deutsch.forced.srt") speaks. filename has its extension and no folders. nullptr when
// none is found.
const Language* detect_language_from_filename(const QString& filename);

// The reference name of the language that language_str (lower-cased) matches; absent for an
// empty text or no match. "EN" gives "English"; "en-US" gives nothing.
std::optional<QString> get_full_language_str(const QString& language_str);

} // namespace quillane
