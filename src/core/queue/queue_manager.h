#pragma once

#include "core/payloads/mux_job.h"
#include "core/queue/queue_store.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillane {

// Queue listener. Called synchronously on the thread that made the change, after the change,
// with a copy of the job taken under the queue's lock.
class QueueCallback {
public:
    virtual ~QueueCallback() = default;
    virtual void on_job_added(const MuxJob& /*job*/) {}
    virtual void on_job_status_changed(const MuxJob& /*job*/) {}
    virtual void on_job_progress(const MuxJob& /*job*/, double /*progress*/,
                                 const QString& /*message*/) {}
    // The store could not record a change (read-only folder, full disk, a lock held too long).
    // Called once when saving starts failing, after the change's own notification; again only
    // after a save has succeeded in between. The message names the file and the reason.
    virtual void on_save_failed(const QString& /*message*/) {}
    // Jobs changed places (moved, or put back to the end by a retry): read the queue again.
    virtual void on_queue_reordered() {}
};

// The process-wide job queue. One lock guards all state; store calls are made under it so rows
// reach the store in the order of the changes; listeners are called after it is released.
// When the store fails, memory wins: the change stands (it is what happened, for instance MP4Box
// did finish), listeners hear of it and of the failure, and the rows the file missed are written
// again before the next store call, so the file catches up once it can be written.
class QueueManager {
public:
    // The application's queue. Tests may construct private queues of their own.
    static QueueManager& instance();
    QueueManager() = default;
    // Waits for a read-ahead that is still loading.
    ~QueueManager();
    QueueManager(const QueueManager&) = delete;
    QueueManager& operator=(const QueueManager&) = delete;

    // Attaches the store (by default QueueStorage, "queue.db" in CONFIG_DIR) and loads its jobs
    // in stored order; notifies nobody. Nothing in the file stops the start: rows that cannot be
    // rebuilt are logged, copied aside with the whole store and dropped; a file found damaged
    // part-way is moved aside and replaced by a fresh one holding the jobs read before the
    // damage; a default store that cannot be opened at all leaves the queue in memory only.
    // The result is one user-readable summary of what was set aside, absent when all went
    // well. It is kept as well, so that the window can show it once it is up: see
    // persistence_notice().
    // The file belongs to one queue at a time (see QueueStore::owns_file). A store whose file
    // another Quillane window owns is not attached: the file is left untouched, its jobs are
    // not loaded, this queue keeps its jobs in memory and runs none (runs_jobs() is false), and
    // the notice says so. Jobs stored as PROCESSING were cut off when their run's Quillane
    // ended: they load as FAILED, saying so, and are stored so.
    // After read_ahead, the next call without a store of its own takes that load's result
    // (waiting for it if need be) instead of loading again.
    std::optional<QString> enable_persistence(std::unique_ptr<QueueStore> store = nullptr);
    // enable_persistence on a thread of its own, so that a long stored queue is read while the
    // user looks at something else. It holds the queue's lock from before this returns until
    // the load has ended, so every other call waits for it: none sees part of the stored jobs
    // or puts a job before them. Call from one thread only (the user interface thread).
    void read_ahead(std::unique_ptr<QueueStore> store = nullptr);
    bool has_persistence() const;
    // Lets go of the store, and so of its file, for another queue to take; the jobs stay in
    // memory. A queue that does not own its file runs jobs again.
    void disable_persistence();
    // False while another Quillane window owns the queue file: then begin_processing hands out
    // nothing, so that no job is run twice.
    bool runs_jobs() const;
    // Whether the store refused at attachment was owned by another window's lock, which
    // take_over_file may remove.
    bool can_take_over() const;
    // Takes the queue file from the window its lock file names, once the user has said that
    // window is gone (a crash on another computer sharing the folder): the lock file is removed,
    // unless a process on this computer still holds it, and the file attached as at start. The
    // jobs added here meanwhile follow the stored ones and are stored. Returns the notice, as
    // enable_persistence does; runs_jobs() then says whether the queue is this window's.
    std::optional<QString> take_over_file();
    std::optional<QString> persistence_notice() const;

    // While changes are owed to the store (a save failed and none has succeeded since): the
    // reason the last one failed. Absent when the file holds every change.
    std::optional<QString> save_problem() const;
    // Whether the job's latest change (or its removal) is owed to the store.
    bool is_unsaved(const QUuid& job_id) const;

    void register_callback(QueueCallback* callback);
    void unregister_callback(QueueCallback* callback);

    QUuid add_job(MuxJob job);
    // Appends the jobs in their order and stores them in one transaction (all or none are
    // written); each listener hears of each job.
    void add_jobs(std::vector<MuxJob> jobs);
    std::optional<MuxJob> get_job(const QUuid& job_id) const;
    // The status alone, without copying the job (the engine asks before every output line).
    std::optional<JobStatus> get_job_status(const QUuid& job_id) const;
    std::vector<MuxJob> get_all_jobs() const;
    // get_all_jobs without the jobs' inputs: what a list of the queue needs, in queue order.
    std::vector<JobSummary> get_job_summaries() const;
    std::vector<MuxJob> get_queued_jobs() const;
    void update_job_status(const QUuid& job_id, JobStatus status,
                           const std::optional<QString>& error_message = std::nullopt);
    void update_job_progress(const QUuid& job_id, double progress,
                             const QString& message = QString());
    void remove_job(const QUuid& job_id);
    // Removes the job unless it is PROCESSING, checked and changed under one lock, so that a
    // job a worker takes meanwhile is never removed from under its MP4Box. Returns whether it
    // was removed (false also for an unknown id).
    bool remove_if_not_processing(const QUuid& job_id);
    // remove_if_not_processing for a selection at once: one lock, one store call (one
    // transaction), however many jobs. Returns the ids removed, in the order given.
    QList<QUuid> remove_unless_processing(const QList<QUuid>& job_ids);
    // An edited job taking the place of its original: unless old_id is PROCESSING, removes it
    // and puts new_id (already added) where it stood, under one lock and in one store
    // transaction. Returns false, changing nothing, when old_id is PROCESSING or either job is
    // unknown. Listeners hear on_queue_reordered.
    bool replace_job(const QUuid& old_id, const QUuid& new_id);
    void clear_completed();
    void cancel_job(const QUuid& job_id);
    // Moves the QUEUED jobs among job_ids, keeping their order, to stand together before the
    // job now at `row` of the queue order (row >= the job count: at the end); other jobs keep
    // their order. The whole order is stored at once, in one transaction. Returns whether
    // anything moved.
    bool move_jobs(const QList<QUuid>& job_ids, int row);
    // A FAILED or CANCELLED job back to QUEUED at the end of the queue, its error message,
    // times and progress cleared. Returns false for any other job.
    bool retry_job(const QUuid& job_id);
    // retry_job for every FAILED job, in queue order; returns how many were put back.
    int retry_failed_jobs();
    // One run of a job. A run that outlives its hold on the job (a cancel whose MP4Box did not
    // die in time, then Retry, or Stop and Start) must not record anything over what came since.
    using RunToken = quint64;
    // Marks the job PROCESSING if it is QUEUED, checked and changed under one lock, so that a
    // cancel landing just before is never overwritten and two overlapping workers never both
    // start it. Returns the run's token when this call took the job.
    std::optional<RunToken> begin_processing(const QUuid& job_id);
    // Whether the job is PROCESSING under this run: no cancel, retry, edit or other run since.
    bool holds_job(const QUuid& job_id, RunToken run) const;
    // Records how the run ended (COMPLETED or FAILED, with its message) while it holds the job,
    // checked and changed under one lock: a cancel that landed while MP4Box was finishing, and
    // whatever followed it, stays. Returns whether the outcome was recorded.
    bool end_processing(const QUuid& job_id, RunToken run, JobStatus outcome,
                        const std::optional<QString>& error_message = std::nullopt);
    // A job that failed before any run took it (no MP4Box to start, an error on the way):
    // FAILED with the message if it is still QUEUED, checked and changed under one lock, so
    // that a cancel or a run that came first stands. Returns whether it was recorded.
    bool fail_queued(const QUuid& job_id, const QString& error_message);
    // update_job_progress for the run that holds the job; returns whether it still does.
    bool update_run_progress(const QUuid& job_id, RunToken run, double progress,
                             const QString& message = QString());
    // A PROCESSING job back to QUEUED where it stands, as if it had never started: its run
    // ends (the engine then kills MP4Box and removes what it wrote), so that a later run takes
    // it again. For a program that is asked to stop in the middle of a job. Returns whether
    // the job was PROCESSING: a run that ended first keeps its outcome.
    bool put_back(const QUuid& job_id);

private:
    // What loading found that the file needs mended.
    struct LoadState {
        // Stored ids of the rows that could not be rebuilt.
        std::vector<std::optional<QString>> unreadable;
        // Stored positions that do not increase along the queue (a job stored twice, a file
        // written by a version that let two rows share a position).
        bool renumber = false;
        // Jobs whose row must be written again: interrupted runs, ids stored twice.
        QList<QUuid> rewrite;
    };
    // Every job in queue order, as `take` makes of it, under the lock.
    template <class Take> auto _in_queue_order(Take take) const;
    std::optional<QString> attach_locked(std::unique_ptr<QueueStore> store);
    std::optional<QString> load_read_only_locked(QueueStore& store);
    void load_row_locked(StoredJob& row, LoadState& load);
    // Brings the file in line with what was loaded (statuses, positions); a failed write is
    // owed, and its message returned.
    std::optional<QString> mend_loaded_rows_locked(const LoadState& load);
    QString set_aside_locked(const std::vector<std::optional<QString>>& unreadable);
    QString replace_damaged_file_locked(const QString& reason);
    // A failed save's message for the listeners: set when saving starts failing.
    using SaveFailure = std::optional<QString>;
    // Sets the status when allowed(current status) holds, checked and changed under one lock;
    // listeners hear of it. Returns whether it changed.
    // A status set by begin_processing comes with its run; any other ends the job's run.
    bool change_status_if(const QUuid& job_id, JobStatus status,
                          const std::optional<QString>& error_message,
                          const std::function<bool(JobStatus current)>& allowed,
                          std::optional<RunToken> run = std::nullopt);
    bool apply_status_locked(const QUuid& job_id, JobStatus status,
                             const std::optional<QString>& error_message, MuxJob& copy,
                             SaveFailure& failure, std::optional<RunToken> run = std::nullopt);
    bool holds_job_locked(const QUuid& job_id, RunToken run) const;
    // Removes the jobs and their rows; the rows left keep their positions.
    void remove_jobs_locked(const QList<QUuid>& job_ids, SaveFailure& failure);
    // Runs `write` against the store after the rows still owed to it; on failure the ids
    // are owed in their turn.
    void store_locked(const QList<QUuid>& ids, const std::function<void()>& write,
                      SaveFailure& failure);
    void write_owed_rows_locked();
    // The job goes to the end of the queue, behind every other one in the store's order too.
    void append_locked(const QUuid& job_id);
    // Positions 0, 1, 2, ... in queue order.
    void number_positions_locked();
    // Positions for the `count` jobs just moved to `start` in the order, changing as few others
    // as it can; returns the jobs whose position changed.
    QList<QUuid> place_moved_locked(int start, int count);
    // (id, stored position) of each of these jobs, for the store.
    QList<QPair<QUuid, int>> positions_locked(const QList<QUuid>& job_ids) const;
    // (job, stored position) of each of these jobs still in the queue, for the store.
    std::vector<std::pair<const MuxJob*, int>> rows_locked(const QList<QUuid>& job_ids) const;
    // Back to QUEUED at the end of the queue; the caller stores its row.
    void retry_locked(const QUuid& job_id);
    bool can_retry_locked(const QUuid& job_id) const;
    void notify_reordered(const SaveFailure& failure);
    static void notify_save_failure(const std::vector<QueueCallback*>& listeners,
                                    const SaveFailure& failure);

    mutable std::mutex _mutex;
    QHash<QUuid, MuxJob> _jobs;
    QList<QUuid> _queue_order;
    // Each job's position in the store. It increases along _queue_order but need not be the
    // job's index: a removal leaves a gap rather than writing every row behind it again.
    QHash<QUuid, int> _positions;
    // The position of the next job to go to the end.
    int _next_position = 0;
    std::vector<QueueCallback*> _callbacks;
    // The run that holds each PROCESSING job it took.
    QHash<QUuid, RunToken> _runs;
    RunToken _last_run = 0;
    std::unique_ptr<QueueStore> _storage;
    std::optional<QString> _persistence_notice;
    // Another Quillane window owns the queue file, or it could not be locked (see
    // enable_persistence): this queue runs no job.
    bool _file_owned_elsewhere = false;
    // The file whose lock another window holds, for take_over_file.
    std::optional<QString> _held_file;
    // Jobs whose row in the store is behind memory (saved or deleted since a failed write).
    QSet<QUuid> _unsaved;
    bool _save_failing = false;
    QString _last_save_error;
    // The read-ahead: its thread, and its result until enable_persistence takes it.
    std::thread _loader;
    bool _loaded_ahead = false;
    std::exception_ptr _read_ahead_error;
};

} // namespace quillane
