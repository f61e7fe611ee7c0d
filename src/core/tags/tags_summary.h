#pragma once

#include "core/tags/job_tags.h"

#include <QString>

namespace quillane {

// The tags in a few words, for a list of jobs: "S01E03 · The Long Night · cover" for an
// episode, "Title (2019) · cover" for a movie; empty when there are none.
QString tags_summary(const JobTags& tags);

} // namespace quillane
