#pragma once

#include "core/media/media_info_report.h"
#include "core/tags/job_tags.h"

namespace quillane {

// The tags an MP4 or M4V already carries, from its MediaInfo report's General track: the media
// kind (ContentType), title, show (Collection), season, episode (Part), episode id, date, genre,
// network, descriptions and whether it has a cover (the cover itself stays in the file, so
// cover_path is left empty). Fields the report lacks stay empty.
struct OwnTags {
    JobTags tags;
    bool has_media_kind = false;
    bool has_cover = false;
};
OwnTags tags_from_report(const MediaInfoReport& report);

} // namespace quillane
