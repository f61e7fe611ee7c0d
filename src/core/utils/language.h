#pragma once

#include <QString>

#include "core/errors.h"

namespace quillane {

// One entry of the ISO 639-3 table. Records live in the compiled table; states point at them.
struct Language {
    const char* name;
    const char* part1;  // ISO 639-1, may be empty
    const char* part2b; // ISO 639-2 bibliographic, may be empty
    const char* part2t; // ISO 639-2 terminologic, may be empty
    const char* part3;  // ISO 639-3

    QString name_text() const { return QString::fromUtf8(name); }
    QString part3_text() const { return QString::fromLatin1(part3); }

    // Throws LanguageNotFoundError when no entry has this three-letter code.
    static const Language& from_part3(const QString& code);
};

class LanguageNotFoundError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

} // namespace quillane
