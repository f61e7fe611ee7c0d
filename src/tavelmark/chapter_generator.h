#pragma once

#include "core/errors.h"
#include "core/media/media_info_report.h"
#include "tavelmark/chapter_type.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace tavelmark {

class ChapterError : public quillane::QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// One chapter of a menu track, its name as the menu stores it: "Intro", "en:Chapter 1", or
// several languages joined by " - " ("de:Kapitel 2 - en:Chapter 2").
struct ChapterEntry {
    qint64 start_ms = 0;
    QString name;
};

// The kind of a file's chapters; the number range only for NUMBERED.
struct ChapterClassification {
    ChapterType type = ChapterType::NAMED;
    std::optional<int> first_number;
    std::optional<int> last_number;
};

// A chapter file that generate_ogm_chapters wrote, in place of the text.
struct ChapterFile {
    QString path;
};

using OgmChapters = std::variant<QString, ChapterFile>;

// Stateless; make one wherever it is needed.
class ChapterGenerator {
public:
    // OGM chapter text for the report's chapter menu (CHAPTERnn=hh:mm:ss.mmm and
    // CHAPTERnnNAME=name lines, numbered from 01), names without language tags; absent when the
    // report has no chapters. With write_to_file the text goes to "chapters.txt" in output_path
    // and the file's path is returned instead (throws ChapterError when it cannot be written).
    std::optional<OgmChapters>
    generate_ogm_chapters(const quillane::MediaInfoReport& media_info_obj,
                          const QString& output_path, bool write_to_file) const;

    // The chapters of the report's first menu track that has any, in time order. A file with a
    // second menu repeating the first (MP4 text-track chapters plus a Nero list) gives each
    // chapter once.
    std::vector<ChapterEntry>
    _get_media_info_obj_chapters(const quillane::MediaInfoReport& media_info_obj) const;

    // TAGGED when any name carries a language tag, NUMBERED when every name is generic, else
    // NAMED; absent for no chapters.
    std::optional<ChapterClassification>
    _determine_chapter_type(const std::vector<ChapterEntry>& chapters) const;
};

} // namespace tavelmark
