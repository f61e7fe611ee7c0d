#pragma once

#include "core/media/media_info_report.h"
#include "core/tags/job_tags.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillane {

enum class TagField {
    MediaKind,
    Title,
    Show,
    Season,
    Episode,
    EpisodeId,
    Date,
    Genre,
    Network,
    ShortDescription,
    LongDescription,
    Cover,
};

// A video's tags as filled from what lies beside it, with where each value came from ("the
// video's own tags", "Show - S01E03.nfo", "tvshow.nfo", "the file name", "the folder name",
// "poster.jpg") and notes on what was found but not used.
struct FilledTags {
    JobTags tags;
    QHash<TagField, QString> sources;
    QStringList notes;
};

// Fills a video's tags from its sources, an earlier source's value winning over a later one's:
// the video's own tags (report given, MP4 or M4V), the .nfo beside it, the show's tvshow.nfo
// (beside it or in the folder above a season folder), the names, then the artwork.
FilledTags fill_tags(const QString& video_path, const MediaInfoReport* report);

} // namespace quillane
