#pragma once

#include "core/tags/job_tags.h"

#include <QString>

namespace quillane {

// The text of the UTF-8 file MP4Box reads with "-itags <file>": a "name=value" line per tag, a
// value's further lines on lines of their own. Empty texts and absent numbers are left out;
// a home video writes no media kind. Empty when there is nothing to write.
// Throws QuillaneError for a cover path with a line break (MP4Box would read it as two lines).
QString mp4box_tags_text(const JobTags& tags);

} // namespace quillane
