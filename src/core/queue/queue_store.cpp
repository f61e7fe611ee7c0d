#include "core/queue/queue_store.h"

namespace quillane {

MuxJob deserialize_job_data(const QUuid& job_id, StoredJobData data) {
    // Every field is given, so MuxJob's defaults (a new random id, the clock) are never
    // evaluated: both cost a system call per job.
    return MuxJob{.job_id = job_id,
                  .video = std::move(data.video_state),
                  .audio_tracks = std::move(data.audio_tracks),
                  .subtitle_tracks = std::move(data.subtitle_tracks),
                  .chapters = std::move(data.chapters),
                  .tags = std::move(data.tags),
                  .output_file = std::move(data.output_file),
                  .status = data.status,
                  .progress = 0.0,
                  .error_message = std::move(data.error_message),
                  .created_at = data.created_at,
                  .started_at = data.started_at,
                  .completed_at = data.completed_at};
}

} // namespace quillane
