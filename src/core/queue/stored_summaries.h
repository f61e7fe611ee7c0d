#pragma once

#include "core/payloads/mux_job.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillane {

// The stored queue in order, as a listing shows it, without reading the jobs' tracks: id,
// status, output file and whether an error message is there. A job that was running when its
// program ended shows as loading shows it: FAILED. Absent when a row would not load as it stands
// (an id in another form or unreadable, an unknown status, a column that is not JSON, an id
// stored twice, a damaged file): the caller then loads the queue whole, which mends the file and
// says what it set aside. A row damaged in a way these checks miss (JSON naming an unknown
// language, a malformed time) is listed; the next whole load sets it aside, with its notice.
// The caller holds the queue file (its store), so that no one writes meanwhile.
std::optional<std::vector<JobSummary>> read_stored_summaries(const QString& db_path);

} // namespace quillane
