/*
 * Turns the data of one stored row into a MuxJob, and throws QuillaneError instead of returning a
 * partly filled job when the status name or a timestamp cannot be read.
 */
#include "core/queue_store.h"

#include "core/errors.h"

namespace quillane {

namespace {

LocalDateTime timestamp(const QString& text) {
    const auto t = LocalDateTime::parse(text);
    if (!t)
        throw QuillaneError(QStringLiteral("Invalid stored timestamp '%1'").arg(text));
    return *t;
}

// Absent and empty text both mean the time was never set. Any other text must parse, so a damaged
// time rejects the whole job instead of passing as unset.
std::optional<LocalDateTime> optional_timestamp(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return timestamp(*text);
}

} // namespace

MuxJob deserialize_job_data(const QUuid& job_id, StoredJobData data) {
    // Looked up before anything is moved out of data, and an unknown name is an error, not
    // replaced by a default status.
    const auto status = job_status_from_name(data.status);
    if (!status)
        throw QuillaneError(QStringLiteral("Unknown stored job status '%1'").arg(data.status));

    // Every field is given, so MuxJob's defaults (a new random id, the clock) are never
    // evaluated: both cost a system call per job.
    return MuxJob{.job_id = job_id,
                  .video = std::move(data.video_state),
                  .audio_tracks = std::move(data.audio_tracks),
                  .subtitle_tracks = std::move(data.subtitle_tracks),
                  .chapters = std::move(data.chapters),
                  .output_file = std::move(data.output_file),
                  .status = *status,
                  .progress = 0.0,
                  .error_message = std::move(data.error_message),
                  .created_at = timestamp(data.created_at),
                  .started_at = optional_timestamp(data.started_at),
                  .completed_at = optional_timestamp(data.completed_at)};
}

} // namespace quillane
