#pragma once

#include "core/payloads/mux_job.h"
#include "core/queue_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>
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
};

// The process-wide job queue. One lock guards all state; store calls are made under it so rows
// reach the store in the order of the changes; listeners are called after it is released.
class QueueManager {
public:
    // The application's queue. Tests may construct private queues of their own.
    static QueueManager& instance();
    QueueManager() = default;
    QueueManager(const QueueManager&) = delete;
    QueueManager& operator=(const QueueManager&) = delete;

    // Attaches the store (by default QueueStorage, "queue.db" in CONFIG_DIR) and loads its jobs
    // in stored order; notifies nobody. Rows that cannot be rebuilt do not stop the start: the
    // others are loaded, each failure is logged, the store keeps a copy of everything and drops
    // those rows. The result is one user-readable summary of what was set aside (also of a file
    // the store had to replace), absent when all went well. It is kept as well, so that the
    // window can show it once it is up: see persistence_notice().
    std::optional<QString> enable_persistence(std::unique_ptr<QueueStore> store = nullptr);
    bool has_persistence() const;
    std::optional<QString> persistence_notice() const;

    void register_callback(QueueCallback* callback);
    void unregister_callback(QueueCallback* callback);

    QUuid add_job(MuxJob job);
    std::optional<MuxJob> get_job(const QUuid& job_id) const;
    // The status alone, without copying the job (the engine asks before every output line).
    std::optional<JobStatus> get_job_status(const QUuid& job_id) const;
    std::vector<MuxJob> get_all_jobs() const;
    std::vector<MuxJob> get_queued_jobs() const;
    void update_job_status(const QUuid& job_id, JobStatus status,
                           const std::optional<QString>& error_message = std::nullopt);
    void update_job_progress(const QUuid& job_id, double progress,
                             const QString& message = QString());
    void remove_job(const QUuid& job_id);
    void clear_completed();
    void cancel_job(const QUuid& job_id);
    // Marks the job PROCESSING unless it is CANCELLED (or unknown), checked and changed under
    // one lock so that a cancel landing just before is never overwritten. Returns whether the
    // job is now PROCESSING.
    bool begin_processing(const QUuid& job_id);

private:
    bool apply_status_locked(const QUuid& job_id, JobStatus status,
                             const std::optional<QString>& error_message, MuxJob& copy);
    void remove_job_locked(const QUuid& job_id);

    mutable std::mutex _mutex;
    QHash<QUuid, MuxJob> _jobs;
    QList<QUuid> _queue_order;
    std::vector<QueueCallback*> _callbacks;
    std::unique_ptr<QueueStore> _storage;
    std::optional<QString> _persistence_notice;
};

} // namespace quillane
