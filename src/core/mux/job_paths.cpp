/*
 * Collects a job's input paths in the order video, audio, subtitles, and returns the first that is
 * also the output.
 */
#include "core/mux/job_paths.h"

#include "core/queue/same_output.h"

#include <QFileInfo>
#include <QStringList>

namespace quillane {

QStringList job_input_files(const MuxJob& job) {
    QStringList inputs;
    if (job.video)
        inputs << job.video->input_file;
    for (const AudioState& audio : job.audio_tracks)
        inputs << audio.input_file;
    for (const SubtitleState& subtitle : job.subtitle_tracks)
        inputs << subtitle.input_file;
    // Inputs with no file set are dropped, so an empty path is never compared with the output.
    inputs.removeAll(QString());
    return inputs;
}

std::optional<QString> input_written_over(const MuxJob& job) {
    for (const QString& input : job_input_files(job))
        if (same_output_file(input, job.output_file))
            return input;
    return std::nullopt;
}

} // namespace quillane
