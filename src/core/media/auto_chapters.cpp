/*
 * Derives chapter text and a short label for the kind of chapters from a media report, both by way
 * of tavelmark's ChapterGenerator. Absent chapters give nullopt, not an error.
 */
#include "core/media/auto_chapters.h"

#include "tavelmark/chapter_generator.h"

namespace quillane {

using tavelmark::ChapterGenerator;
using tavelmark::ChapterType;

std::optional<QString> auto_gen_chapters(const MediaInfoReport& media_info) {
    const auto chapters =
        ChapterGenerator().generate_ogm_chapters(media_info, QStringLiteral("."), false);
    if (!chapters)
        return std::nullopt;
    // The result is a variant; any alternative other than text is an error here, not a missing
    // chapter list.
    if (!std::holds_alternative<QString>(*chapters))
        throw QuillaneError(QStringLiteral("Chapters must be text or absent"));
    return std::get<QString>(*chapters);
}

std::optional<QString> determine_chapter_type(const MediaInfoReport& media_info) {
    const auto chapters = ChapterGenerator()._get_media_info_obj_chapters(media_info);
    if (chapters.empty())
        return std::nullopt;
    const auto kind = ChapterGenerator()._determine_chapter_type(chapters);
    if (!kind)
        return std::nullopt;
    switch (kind->type) {
    case ChapterType::NAMED:
        return QStringLiteral("Named");
    case ChapterType::TAGGED:
        return QStringLiteral("Tagged");
    case ChapterType::NUMBERED:
        // Both ends are needed for the range: 1 and 12 give "Numbered (1 - 12)", while a missing
        // one leaves the plain label.
        if (kind->first_number && kind->last_number)
            return QStringLiteral("Numbered (%1 - %2)")
                .arg(*kind->first_number)
                .arg(*kind->last_number);
        return QStringLiteral("Numbered");
    }
    // Reached only by a type that the switch does not name.
    return std::nullopt;
}

} // namespace quillane
