#pragma once

#include "core/payloads/mux_job.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// The files the job reads: its video, audio and subtitle inputs.
QStringList job_input_files(const MuxJob& job);

// The input of the job that is its output file too, if one is: MP4Box would read the file it
// replaces, and a failed run would remove an input. Links count as the file they lead to.
std::optional<QString> input_written_over(const MuxJob& job);

} // namespace quillane
