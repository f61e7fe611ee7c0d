#pragma once

#include "core/errors.h"
#include "core/payloads/mux_job.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace quillane {

// One stored row besides its id and position, as read back from the store, decoded: the JSON
// columns into their states (see stored_track_states.h), the status and the timestamps into
// their types. A row that cannot be decoded is reported through StoredJob::load_error.
struct StoredJobData {
    std::optional<VideoState> video_state;
    std::vector<AudioState> audio_tracks;
    std::vector<SubtitleState> subtitle_tracks;
    std::optional<ChapterState> chapters;
    HeapOptional<JobTags> tags; // as MuxJob holds them
    QString output_file;
    JobStatus status = JobStatus::QUEUED;
    std::optional<QString> error_message;
    LocalDateTime created_at;
    std::optional<LocalDateTime> started_at;
    std::optional<LocalDateTime> completed_at;
};

struct StoredJob {
    QUuid job_id;
    StoredJobData data;
    // Any SQLite integer; loading numbers the queue again when one is beyond what it uses.
    qint64 position = 0;
    // Set when the row could not be decoded (malformed JSON, id, status, timestamp or column);
    // data is then incomplete.
    std::optional<QString> load_error;
    // With load_error: the id column's text exactly as stored (braces, capitals and all);
    // absent for NULL. Rows are set aside by it, since job_id may not be its canonical form.
    // Sound rows leave it out, which spares a text per loaded job.
    std::optional<QString> stored_id;
};

// A store found its file damaged while reading it (a page or an index that cannot be read back).
// The rows visited before the damage was hit are sound.
class QueueFileDamaged : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// What the queue needs from a persistent store. Errors are thrown to the queue's caller.
class QueueStore {
public:
    virtual ~QueueStore() = default;
    virtual void save_job(const MuxJob& job, int position) = 0;
    // Several rows at once (job, position), all or none where the store has transactions.
    virtual void save_jobs(const std::vector<std::pair<const MuxJob*, int>>& rows) {
        for (const auto& [job, position] : rows)
            save_job(*job, position);
    }
    virtual std::vector<StoredJob> load_all_jobs() = 0;
    // Hands every stored job to visit, in the order of load_all_jobs, one at a time. A store
    // may stream them, so that loading thousands of jobs does not hold all rows at once.
    // Throws QueueFileDamaged when the damage shows only part-way.
    virtual void visit_all_jobs(const std::function<void(StoredJob&)>& visit) {
        for (StoredJob& job : load_all_jobs())
            visit(job);
    }
    virtual void delete_job(const QUuid& job_id) = 0;
    virtual void delete_completed_jobs() = 0;
    // Gives each listed job's row its position, in one transaction, so that a reordered queue
    // loads in the same order. Positions need only increase along the queue (gaps and negative
    // numbers are fine). A store that keeps no order does nothing.
    virtual void save_positions(const QList<QPair<QUuid, int>>& /*positions*/) {}
    // Deletes the rows of `deleted` and writes the rows of `written` (job, position), in one
    // transaction where the store has them. The rows left keep their positions: the gaps do
    // not change the order, and a job added later is written behind the last position in use.
    virtual void replace_rows(const QList<QUuid>& deleted,
                              const std::vector<std::pair<const MuxJob*, int>>& written) {
        for (const QUuid& id : deleted)
            delete_job(id);
        save_jobs(written);
    }
    void delete_jobs(const QList<QUuid>& job_ids) { replace_rows(job_ids, {}); }

    // Copies the whole store aside, then deletes the rows with these stored ids (rows that
    // could not be read back; absent stands for a NULL id). Returns where the copy went; a store
    // that keeps no copies returns absent and deletes nothing, so nothing is ever lost.
    virtual std::optional<QString>
    set_aside_rows(const std::vector<std::optional<QString>>& /*stored_ids*/) {
        return std::nullopt;
    }
    // Moves a damaged file aside whole and starts an empty one in its place; returns where the
    // old file went. A store without a file has nothing to replace and throws.
    virtual QString replace_damaged_file(const QString& reason) { throw QuillaneError(reason); }
    // Where the store keeps its rows, for messages; empty when it has no file.
    virtual QString location() const { return QString(); }
    // What the store had to mend while opening (a file that was no database), for the user.
    virtual std::optional<QString> opening_notice() const { return std::nullopt; }
    // False when the store's file belongs to another queue (another Quillane window has it
    // open): such a store has not touched the file, and must not be used.
    virtual bool owns_file() const { return true; }
    // True when the file could not be locked (a read-only folder): the store can load its
    // jobs, and must not be written.
    virtual bool is_read_only() const { return false; }
    // When another queue owns the file: the process and host its lock file names, for the
    // user; empty when unknown.
    virtual QString lock_holder() const { return QString(); }
};

// Rebuilds a job from one stored row (its states are moved into the job).
MuxJob deserialize_job_data(const QUuid& job_id, StoredJobData data);

} // namespace quillane
