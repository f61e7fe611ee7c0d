/*
 * Holds the mux jobs in memory, as a hash from id to job plus a separate list for the order, and
 * passes changes on to a store when one is attached. The methods called from outside take the
 * mutex themselves; it is not recursive, so the helpers ending in _locked expect it to be held
 * already and must not call those methods. Where listeners are told of a change, the job and the
 * listener list are copied under the lock and the calls follow after its release, so a listener
 * may call back into the queue. Loading, removing and clearing notify nobody.
 */
#include "core/queue_manager.h"

#include "core/errors.h"
#include "core/logger.h"
#include "core/queue_storage.h"

#include <QDir>

#include <algorithm>

namespace quillane {

// Built on the first call, once even when several threads arrive together. It starts empty and
// without a store, so saved jobs appear only after enable_persistence().
QueueManager& QueueManager::instance() {
    static QueueManager queue;
    return queue;
}

namespace {
// One line for the user; the log has the details.
QString unreadable_rows_notice(qsizetype count, const std::optional<QString>& backup_path) {
    const QString jobs =
        count == 1 ? QStringLiteral("1 saved job") : QStringLiteral("%1 saved jobs").arg(count);
    // No copy means the rows are still in the store, hence "left out" here and "removed" below. A
    // count of 2 without a copy reads "2 saved jobs could not be read and were left out of the
    // queue."
    if (!backup_path)
        return QStringLiteral("%1 could not be read and %2 left out of the queue.")
            .arg(jobs, count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    return QStringLiteral("%1 could not be read and %2 removed from the queue. A copy of the queue "
                          "file as it was is kept as %3.")
        .arg(jobs, count == 1 ? QStringLiteral("was") : QStringLiteral("were"),
             QDir::toNativeSeparators(*backup_path));
}
} // namespace

std::optional<QString> QueueManager::enable_persistence(std::unique_ptr<QueueStore> store) {
    if (!store)
        store = std::make_unique<QueueStorage>();
    // Held for the whole load, including the visitor below, so nothing called from there may use
    // the locking methods of this queue.
    std::lock_guard lock(_mutex);
    _storage = std::move(store);
    QStringList notices;
    if (const auto opening = _storage->opening_notice())
        notices << *opening;

    QStringList unreadable;
    _storage->visit_all_jobs([&](StoredJob& row) {
        try {
            // Thrown so that a row the store could not load ends in the same handler as one that
            // deserialize_job_data() rejects.
            if (row.load_error)
                throw QuillaneError(*row.load_error);
            MuxJob job = deserialize_job_data(row.job_id, std::move(row.data));
            // If an id turns up twice, the later row replaces the job but the id keeps its first
            // place, so the order never lists it twice.
            if (!_jobs.contains(row.job_id))
                _queue_order.append(row.job_id);
            _jobs.insert(row.job_id, std::move(job));
        } catch (const std::exception& e) {
            // A row with a load error goes by the id text the store kept, another row by its UUID
            // without braces. The same text serves the log and set_aside_rows().
            const QString id =
                row.load_error ? row.stored_id : row.job_id.toString(QUuid::WithoutBraces);
            LOG().error(QStringLiteral("Could not load stored job %1: %2")
                            .arg(id, QString::fromUtf8(e.what())));
            unreadable << id;
        }
    });
    // Done after the visit has ended, so rows are not taken out while the store is still walking
    // over them. If set_aside_rows() throws, backup_path stays absent, which skips the warning and
    // picks the other wording of the notice.
    if (!unreadable.isEmpty()) {
        std::optional<QString> backup_path;
        try {
            backup_path = _storage->set_aside_rows(unreadable);
        } catch (const std::exception& e) {
            // Without a copy the rows stay where they are: they are left out, not lost.
            LOG().error(QStringLiteral("Could not set aside unreadable stored jobs: %1")
                            .arg(QString::fromUtf8(e.what())));
        }
        if (backup_path)
            LOG().warning(
                QStringLiteral(
                    "Removed %1 unreadable stored jobs; the queue file as it was is kept as %2")
                    .arg(unreadable.size())
                    .arg(*backup_path));
        notices << unreadable_rows_notice(unreadable.size(), backup_path);
    }
    if (!notices.isEmpty())
        _persistence_notice = notices.join(QLatin1Char(' '));
    return _persistence_notice;
}

std::optional<QString> QueueManager::persistence_notice() const {
    std::lock_guard lock(_mutex);
    return _persistence_notice;
}

bool QueueManager::has_persistence() const {
    std::lock_guard lock(_mutex);
    return _storage != nullptr;
}

void QueueManager::register_callback(QueueCallback* callback) {
    std::lock_guard lock(_mutex);
    // A second registration of the same pointer changes nothing, so a listener is called once per
    // change. The queue does not own the pointer.
    if (std::find(_callbacks.begin(), _callbacks.end(), callback) == _callbacks.end())
        _callbacks.push_back(callback);
}

// Affects changes that copy the list from now on. A notification already under way on another
// thread works from its own copy, so the listener has to outlive it.
void QueueManager::unregister_callback(QueueCallback* callback) {
    std::lock_guard lock(_mutex);
    std::erase(_callbacks, callback);
}

QUuid QueueManager::add_job(MuxJob job) {
    // Read first, because the job is moved into the hash below.
    const QUuid id = job.job_id;
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        // Adding a job under a known id replaces it in place; listeners still get on_job_added()
        // for it.
        if (!_jobs.contains(id))
            _queue_order.append(id);
        _jobs.insert(id, std::move(job));
        copy = _jobs.value(id);
        listeners = _callbacks;
        if (_storage)
            _storage->save_job(copy, static_cast<int>(_queue_order.indexOf(id)));
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_added(copy);
    return id;
}

std::optional<MuxJob> QueueManager::get_job(const QUuid& job_id) const {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.constFind(job_id);
    if (it == _jobs.constEnd())
        return std::nullopt;
    return *it;
}

std::vector<MuxJob> QueueManager::get_all_jobs() const {
    std::lock_guard lock(_mutex);
    std::vector<MuxJob> out;
    out.reserve(_queue_order.size());
    for (const QUuid& id : _queue_order) {
        const auto it = _jobs.constFind(id);
        if (it != _jobs.constEnd())
            out.push_back(*it);
    }
    return out;
}

std::vector<MuxJob> QueueManager::get_queued_jobs() const {
    std::lock_guard lock(_mutex);
    std::vector<MuxJob> out;
    for (const QUuid& id : _queue_order) {
        const auto it = _jobs.constFind(id);
        if (it != _jobs.constEnd() && it->status == JobStatus::QUEUED)
            out.push_back(*it);
    }
    return out;
}

// Needs _mutex held. For an unknown id it returns false and leaves copy as it was; otherwise copy
// receives the job after the change, for the caller to hand to the listeners once the lock is
// gone.
bool QueueManager::apply_status_locked(const QUuid& job_id, JobStatus status,
                                       const std::optional<QString>& error_message, MuxJob& copy) {
    const auto it = _jobs.find(job_id);
    if (it == _jobs.end())
        return false;
    it->status = status;
    // An absent or empty message keeps the text the job already has, so a change without a message
    // does not wipe an earlier one.
    if (error_message && !error_message->isEmpty())
        it->error_message = error_message;
    // Each change to PROCESSING stamps a new start time and each change to a finished status a new
    // end time. Other statuses leave both times alone.
    if (status == JobStatus::PROCESSING)
        it->started_at = LocalDateTime::now();
    else if (is_finished_status(status))
        it->completed_at = LocalDateTime::now();
    copy = *it;
    // indexOf() gives -1 for an id that is not in the order; max turns that into 0 so that no
    // negative position is stored.
    if (_storage)
        _storage->save_job(copy, std::max<int>(0, _queue_order.indexOf(job_id)));
    return true;
}

void QueueManager::update_job_status(const QUuid& job_id, JobStatus status,
                                     const std::optional<QString>& error_message) {
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        // An unknown id ends here without an error and without a notification.
        if (!apply_status_locked(job_id, status, error_message, copy))
            return;
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_status_changed(copy);
}

void QueueManager::update_job_progress(const QUuid& job_id, double progress,
                                       const QString& message) {
    // Called for every MP4Box progress line: copy the job, never default-construct one (that
    // would draw a UUID and read the clock and time zone each time).
    std::optional<MuxJob> copy;
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        const auto it = _jobs.find(job_id);
        if (it == _jobs.end())
            return;
        // Changed in memory without a save, which spares the store a write per progress line.
        // Loaded jobs start at 0.0 in deserialize_job_data() in any case.
        it->progress = progress;
        if (_callbacks.empty())
            return;
        copy.emplace(*it);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_progress(*copy, progress, message);
}

// Needs _mutex held. An unknown id changes nothing in memory, but the store is still asked to
// delete it.
void QueueManager::remove_job_locked(const QUuid& job_id) {
    _jobs.remove(job_id);
    _queue_order.removeAll(job_id);
    if (_storage)
        _storage->delete_job(job_id);
}

void QueueManager::remove_job(const QUuid& job_id) {
    std::lock_guard lock(_mutex);
    remove_job_locked(job_id);
}

void QueueManager::clear_completed() {
    std::lock_guard lock(_mutex);
    // The ids are collected first, since remove_job_locked() changes _queue_order and would
    // invalidate the loop over it.
    QList<QUuid> finished;
    for (const QUuid& id : _queue_order) {
        const auto it = _jobs.constFind(id);
        if (it != _jobs.constEnd() && is_finished_status(it->status))
            finished.append(id);
    }
    for (const QUuid& id : finished)
        remove_job_locked(id);
    if (_storage)
        _storage->delete_completed_jobs();
}

void QueueManager::cancel_job(const QUuid& job_id) {
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    {
        // Check and change under one lock, so a job the worker finishes this very moment is
        // never turned from COMPLETED into CANCELLED.
        std::lock_guard lock(_mutex);
        const auto it = _jobs.constFind(job_id);
        // A job that is unknown or no longer active is left as it is, with no notification. The
        // method itself only marks the job; whoever runs it has to notice through
        // get_job_status().
        if (it == _jobs.constEnd() || !is_active_status(it->status))
            return;
        apply_status_locked(job_id, JobStatus::CANCELLED, std::nullopt, copy);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_status_changed(copy);
}

std::optional<JobStatus> QueueManager::get_job_status(const QUuid& job_id) const {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.constFind(job_id);
    if (it == _jobs.constEnd())
        return std::nullopt;
    return it->status;
}

// On false neither the job nor the store has changed and the caller must not start the work. On
// true the listeners have already seen PROCESSING by the time the caller goes on.
bool QueueManager::begin_processing(const QUuid& job_id) {
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        const auto it = _jobs.constFind(job_id);
        if (it == _jobs.constEnd() || it->status == JobStatus::CANCELLED)
            return false;
        apply_status_locked(job_id, JobStatus::PROCESSING, std::nullopt, copy);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_status_changed(copy);
    return true;
}

} // namespace quillane
