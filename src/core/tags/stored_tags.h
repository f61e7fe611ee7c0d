#pragma once

#include "core/tags/job_tags.h"

#include <optional>
#include <string_view>

namespace quillane {

// Reads back the stored form of a job's tags (JobTags::to_dict). Keys may come in any order,
// unknown keys are ignored and missing ones keep their empty value, so that a later version's
// fields do not make a row unreadable. Absent for JSON null or an empty object. Malformed JSON,
// a value of the wrong type or an unknown media kind throw QuillaneError.
std::optional<JobTags> read_stored_tags(std::string_view json);

} // namespace quillane
