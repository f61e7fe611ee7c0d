#pragma once

#include "core/enums/job_status.h"
#include "core/storage/timestamp.h"
#include "core/tags/job_tags.h"
#include "core/track_states.h"
#include "core/utils/heap_optional.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace quillane {

// One MP4 file to be written, with its run state. Once queued, only QueueManager changes
// status, progress, error_message and the timestamps.
struct MuxJob {
    QUuid job_id = QUuid::createUuid();
    std::optional<VideoState> video;
    std::vector<AudioState> audio_tracks;
    std::vector<SubtitleState> subtitle_tracks;
    std::optional<ChapterState> chapters;
    // Absent or empty: the file gets no tags. On the heap: most jobs have none, and tags would
    // nearly double the size of every job in the queue.
    HeapOptional<JobTags> tags;
    QString output_file = QStringLiteral("output.mp4");
    JobStatus status = JobStatus::QUEUED;
    double progress = 0.0;
    std::optional<QString> error_message;
    LocalDateTime created_at = LocalDateTime::now();
    std::optional<LocalDateTime> started_at;
    std::optional<LocalDateTime> completed_at;

    // Canonical lower-case id text without braces, as stored and shown.
    QString id_text() const { return job_id.toString(QUuid::WithoutBraces); }

    // Readable listing of every field, for the engine's debug log.
    QString to_text() const;
};

// A job as a list of the queue shows it: all but its inputs and creation time. The inputs are
// most of what copying a job costs, which a list of thousands of jobs would pay for each.
struct JobSummary {
    QUuid job_id;
    JobStatus status = JobStatus::QUEUED;
    QString output_file;
    double progress = 0.0;
    // The job has an error message that is not empty.
    bool has_error_message = false;
    std::optional<LocalDateTime> started_at;
    std::optional<LocalDateTime> completed_at;

    static JobSummary of(const MuxJob& job) {
        return {job.job_id,
                job.status,
                job.output_file,
                job.progress,
                job.error_message && !job.error_message->isEmpty(),
                job.started_at,
                job.completed_at};
    }
    bool operator==(const JobSummary&) const = default;
};

} // namespace quillane
