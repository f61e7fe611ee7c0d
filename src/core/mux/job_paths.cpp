#include "core/mux/job_paths.h"

#include "core/queue/same_output.h"

#include <QFileInfo>
#include <QStringList>

namespace quillane {

namespace {
bool same_file(const QString& input, const QString& output) {
    if (same_output_file(input, output))
        return true;
    const QString input_target = QFileInfo(input).canonicalFilePath();
    return !input_target.isEmpty() && input_target == QFileInfo(output).canonicalFilePath();
}
} // namespace

std::optional<QString> input_written_over(const MuxJob& job) {
    QStringList inputs;
    if (job.video)
        inputs << job.video->input_file;
    for (const AudioState& audio : job.audio_tracks)
        inputs << audio.input_file;
    for (const SubtitleState& subtitle : job.subtitle_tracks)
        inputs << subtitle.input_file;
    for (const QString& input : inputs)
        if (!input.isEmpty() && same_file(input, job.output_file))
            return input;
    return std::nullopt;
}

} // namespace quillane
