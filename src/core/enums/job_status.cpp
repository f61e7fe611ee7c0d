/*
 * Converts job statuses to their names and back through one table indexed by the enum value.
 */
#include "core/enums/job_status.h"

#include <array>

namespace quillane {

namespace {
// Must keep the order of the JobStatus members: COMPLETED is 2 and reads kNames[2].
constexpr std::array<const char*, 5> kNames = {"QUEUED", "PROCESSING", "COMPLETED", "FAILED",
                                               "CANCELLED"};
}

QString job_status_name(JobStatus status) {
    return QString::fromLatin1(kNames[static_cast<size_t>(status)]);
}

std::optional<JobStatus> job_status_from_name(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i])
            return static_cast<JobStatus>(i);
    }
    return std::nullopt;
}

} // namespace quillane
