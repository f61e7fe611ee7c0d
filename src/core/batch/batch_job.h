#pragma once

#include "core/batch/sidecar_matching.h"
#include "core/media/media_info_report.h"
#include "core/payloads/mux_job.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillane {

// Reads a file's MediaInfo report; throws (MediaInfoError) when the file cannot be read.
using ReportReader = std::function<MediaInfoReport(const QString& path)>;

// One video of a batch: the job the pages would build from it and its sidecars, or why there is
// none.
struct BatchDraft {
    QString video;
    std::optional<MuxJob> job;
    // Set exactly when job is absent: the first file that could not be taken, and why.
    QString problem;
};

// Builds the job a user would build by dropping the video, ticking every row of its track import
// (an MP4 or M4V with further tracks, an AVI with audio), then dropping each sidecar on its page
// in their order and adding it. Every field comes from the pages' own rules (core/prefill); the
// sidecars' file-name rules read the words after the video's base name. A sidecar of several
// tracks stands for its first, as a page does when its first track is picked. Paths are absolute.
// The output goes beside the video, or into output_folder when that is not empty, named by
// name_template (see output_name.h; empty or the default: the name the Output page proposes).
// A job that would read its own output file is refused: MP4Box would read the file it replaces.
BatchDraft draft_batch_job(const VideoSidecars& match, const ReportReader& read,
                           const QString& output_folder = {}, const QString& name_template = {});

// A batch job's output path as draft_batch_job makes it; empty with `problem` set when the
// template cannot name this video.
QString batch_output_path(const QString& video, const JobTags* tags, const QString& output_folder,
                          const QString& name_template, QString* problem = nullptr);

// The job's input file (video, audio, subtitle) that is the output file, links resolved; empty
// when it has none.
QString input_that_is_the_output(const MuxJob& job);

// The reason a batch row gives for such a job.
QString reads_its_output_problem(const QString& input);

} // namespace quillane
