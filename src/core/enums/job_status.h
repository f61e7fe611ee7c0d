#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace quillane {

enum class JobStatus { QUEUED, PROCESSING, COMPLETED, FAILED, CANCELLED };

// The member name is the only external form: stored in queue.db and shown in the queue table.
QString job_status_name(JobStatus status);
std::optional<JobStatus> job_status_from_name(std::string_view name);

inline bool is_active_status(JobStatus s) {
    return s == JobStatus::QUEUED || s == JobStatus::PROCESSING;
}
inline bool is_finished_status(JobStatus s) {
    return !is_active_status(s);
}

} // namespace quillane
