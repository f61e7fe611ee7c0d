/*
 * Holds the job queue in memory behind one lock and writes changes through to a store when one is
 * attached. A job lives in _jobs, its place in _queue_order and its stored sort number in
 * _positions, so these have to change together. A typical change takes the lock, alters memory,
 * calls store_locked, copies the listeners, and calls them once the lock is released. Methods
 * ending in _locked expect the caller to hold the lock. A worker starts with begin_processing,
 * reports with the run token it got and finishes with end_processing; a token since dropped or
 * replaced is refused.
 */
#include "core/queue/queue_manager.h"

#include "core/errors.h"
#include "core/logger.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

namespace quillane {

QueueManager& QueueManager::instance() {
    static QueueManager queue;
    return queue;
}

// The loader thread works on this object, and destroying a std::thread that is still joinable ends
// the program, so it is waited for first.
QueueManager::~QueueManager() {
    if (_loader.joinable())
        _loader.join();
}

bool QueueManager::has_persistence() const {
    std::lock_guard lock(_mutex);
    return _storage != nullptr;
}

// The jobs stay in memory and may be run again from here; without a store, store_locked returns at
// once.
void QueueManager::disable_persistence() {
    std::lock_guard lock(_mutex);
    _storage.reset();
    _file_owned_elsewhere = false;
    _held_file.reset();
    // A load read ahead belongs to the store let go of.
    _loaded_ahead = false;
    _read_ahead_error = nullptr;
}

// False while another window owns the queue file, and also when the file could only be shown
// read-only. begin_processing tests the same flag.
bool QueueManager::runs_jobs() const {
    std::lock_guard lock(_mutex);
    return !_file_owned_elsewhere;
}

// _held_file is set when another window holds the file's lock. A file that is merely read-only
// leaves it empty, so there is nothing to take over.
bool QueueManager::can_take_over() const {
    std::lock_guard lock(_mutex);
    return _held_file.has_value();
}

// The queue keeps the bare pointer without owning it, so a listener has to unregister before it is
// destroyed. Registering it twice does not double its calls.
void QueueManager::register_callback(QueueCallback* callback) {
    std::lock_guard lock(_mutex);
    if (std::find(_callbacks.begin(), _callbacks.end(), callback) == _callbacks.end())
        _callbacks.push_back(callback);
}

void QueueManager::unregister_callback(QueueCallback* callback) {
    std::lock_guard lock(_mutex);
    std::erase(_callbacks, callback);
}

QUuid QueueManager::add_job(MuxJob job) {
    const QUuid id = job.job_id;
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        // A job whose id is already queued keeps its place and position; appending it again would
        // list it twice.
        if (!_jobs.contains(id)) {
            append_locked(id);
        }
        // QHash::emplace replaces the value of an existing key, so adding a known id updates that
        // job.
        _jobs.emplace(id, std::move(job));
        // The listeners run after the lock is released, when another thread may already have
        // changed or removed the job, so they get this copy.
        copy = _jobs.value(id);
        listeners = _callbacks;
        store_locked(
            {id}, [&] { _storage->save_job(copy, _positions.value(id)); }, failure);
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_added(copy);
    notify_save_failure(listeners, failure);
    return id;
}

void QueueManager::add_jobs(std::vector<MuxJob> jobs) {
    std::vector<MuxJob> copies;
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        QList<QUuid> ids;
        for (MuxJob& job : jobs) {
            const QUuid id = job.job_id;
            if (!_jobs.contains(id)) {
                append_locked(id);
            }
            _jobs.emplace(id, std::move(job));
            ids.append(id);
        }
        // Copied after the whole batch is in, so an id that occurs twice is reported with its
        // final contents both times.
        for (const QUuid& id : std::as_const(ids))
            copies.push_back(_jobs.value(id));
        listeners = _callbacks;
        store_locked(
            ids, [&] { _storage->save_jobs(rows_locked(ids)); }, failure);
    }
    for (const MuxJob& copy : copies)
        for (QueueCallback* cb : listeners)
            cb->on_job_added(copy);
    notify_save_failure(listeners, failure);
}

namespace {
// An SQLite error's own reason is preferred for the user's message; any other exception, or an
// empty reason, falls back to what().
QString failure_reason(const std::exception& e) {
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&e);
        sqlite && !sqlite->reason().isEmpty())
        return sqlite->reason();
    return QString::fromUtf8(e.what());
}
} // namespace

// Runs one write against the store and turns an exception into a debt: the ids go into _unsaved,
// and the next call writes their rows first. Memory must already hold the new state, because owed
// rows are built from it later. An empty id list with an empty write just settles the debt. The
// caller passes failure on to the listeners after releasing the lock.
void QueueManager::store_locked(const QList<QUuid>& ids, const std::function<void()>& write,
                                SaveFailure& failure) {
    if (!_storage)
        return;
    try {
        // Older debts go first, so the new write meets a file that has caught up. If this throws,
        // the new write is not tried and its ids join the debt.
        write_owed_rows_locked();
        write();
        if (_save_failing)
            LOG().info(QStringLiteral("The queue file can be written again"));
        _save_failing = false;
    } catch (const std::exception& e) {
        for (const QUuid& id : ids)
            _unsaved.insert(id);
        _last_save_error = failure_reason(e);
        LOG().error(QStringLiteral("Could not save the queue: ") + QString::fromUtf8(e.what()));
        // The user is told once per run of failures. Later ones are logged and leave failure
        // empty, until a write succeeds and clears the flag.
        if (_save_failing)
            return;
        _save_failing = true;
        const QString location = _storage->location();
        failure = QStringLiteral("Quillane could not save the queue to %1 (%2). The queue shown "
                                 "is kept while Quillane runs and is saved with the next change "
                                 "that can be written; changes made until then are lost if "
                                 "Quillane closes first.")
                      .arg(location.isEmpty() ? QStringLiteral("its file")
                                              : QDir::toNativeSeparators(location),
                           failure_reason(e));
    }
}

// Reports a problem for as long as rows are owed to the store, not just right after the failing
// call.
std::optional<QString> QueueManager::save_problem() const {
    std::lock_guard lock(_mutex);
    if (_unsaved.isEmpty())
        return std::nullopt;
    return _last_save_error.isEmpty() ? QStringLiteral("an earlier change could not be written")
                                      : _last_save_error;
}

bool QueueManager::is_unsaved(const QUuid& job_id) const {
    std::lock_guard lock(_mutex);
    return _unsaved.contains(job_id);
}

// Whether an owed id is to be written or deleted is decided now, from _jobs, not when the write
// failed. A job added and then removed while the file was unwritable therefore ends up as a
// deletion.
void QueueManager::write_owed_rows_locked() {
    if (_unsaved.isEmpty())
        return;
    QList<QUuid> deleted;
    QList<QUuid> written;
    for (const QUuid& id : std::as_const(_unsaved))
        (_jobs.contains(id) ? written : deleted).append(id);
    _storage->replace_rows(deleted, rows_locked(written));
    // Reached only when replace_rows did not throw, so a failed attempt keeps the whole debt.
    _unsaved.clear();
}

// The caller makes sure that the id is not in the order already. _next_position lies above the
// positions in use, so the new job sorts last.
void QueueManager::append_locked(const QUuid& job_id) {
    _queue_order.append(job_id);
    _positions.insert(job_id, _next_position++);
}

// Closes all gaps by numbering from 0. This can change the position of any job, so the caller has
// to save them all.
void QueueManager::number_positions_locked() {
    _positions.clear();
    for (int i = 0; i < _queue_order.size(); ++i)
        _positions.insert(_queue_order[i], i);
    _next_position = int(_queue_order.size());
}

// Gives the block of count jobs at start positions that fit its new place, and returns the ids
// whose rows must be saved. _queue_order must already be in the new order, while _positions still
// holds the old numbers. Positions may have gaps and may be negative; they just have to rise along
// the queue.
QList<QUuid> QueueManager::place_moved_locked(int start, int count) {
    const qsizetype size = _queue_order.size();
    const qsizetype end = start + count;
    QList<QUuid> changed = _queue_order.mid(start, count);
    // At the end of the queue there is nothing behind to collide with, so fresh numbers are enough
    // and no other row changes.
    if (end == size) {
        for (const QUuid& id : std::as_const(changed))
            _positions.insert(id, _next_position++);
        return changed;
    }
    const auto at = [this](qsizetype i) { return qint64(_positions.value(_queue_order[i])); };
    // Numbering on from the job in front pushes the jobs behind up to the first gap; numbering
    // back from the job behind pushes those in front down to theirs. The moved jobs left a gap
    // where they were, so one of the two ends there: the shorter is taken.
    qsizetype pushed_up = size;
    qint64 last = 0;
    // With no job in front, pushed_up stays at size and the downward way wins: the block is
    // numbered back from the job behind it, below zero if need be.
    if (start > 0) {
        last = at(start - 1) + count;
        qsizetype k = end;
        for (; k < size && at(k) <= last; ++k)
            ++last;
        pushed_up = k - end;
    }
    // Example: A, B, C, D at 0 to 3, with D moved behind A. Upwards, D takes 1 and pushes B and C,
    // three rows in all. Downwards, D takes 0 and pushes A to -1, two rows, so this way is taken.
    qint64 first = at(end) - count;
    qsizetype k = start - 1;
    for (; k >= 0 && at(k) >= first; --k)
        --first;
    const qsizetype pushed_down = start - 1 - k;
    const bool up = pushed_up <= pushed_down;
    // Staying within half of int's range leaves room for later moves and additions. Beyond it the
    // whole queue is renumbered, and every id is returned as changed.
    if ((up && last > std::numeric_limits<int>::max() / 2) ||
        (!up && first < std::numeric_limits<int>::min() / 2)) {
        number_positions_locked();
        return _queue_order;
    }
    if (up) {
        qint64 p = at(start - 1);
        for (qsizetype i = start; i < end + pushed_up; ++i) {
            _positions.insert(_queue_order[i], int(++p));
            if (i >= end)
                changed.append(_queue_order[i]);
        }
        // The push may have reached the last job, so the next free number has to stay above it.
        _next_position = std::max(_next_position, int(p) + 1);
    } else {
        qint64 p = at(end);
        for (qsizetype i = end - 1; i >= start - pushed_down; --i) {
            _positions.insert(_queue_order[i], int(--p));
            if (i < start)
                changed.append(_queue_order[i]);
        }
    }
    return changed;
}

QList<QPair<QUuid, int>> QueueManager::positions_locked(const QList<QUuid>& job_ids) const {
    QList<QPair<QUuid, int>> positions;
    positions.reserve(job_ids.size());
    for (const QUuid& id : job_ids)
        positions.append({id, _positions.value(id)});
    return positions;
}

// The rows point into _jobs, so they are good only while the lock is held and _jobs is not
// modified. Ids without a job are skipped.
std::vector<std::pair<const MuxJob*, int>>
QueueManager::rows_locked(const QList<QUuid>& job_ids) const {
    std::vector<std::pair<const MuxJob*, int>> rows;
    rows.reserve(job_ids.size());
    for (const QUuid& id : job_ids)
        if (const auto it = _jobs.constFind(id); it != _jobs.constEnd())
            rows.emplace_back(&*it, _positions.value(id));
    return rows;
}

void QueueManager::notify_save_failure(const std::vector<QueueCallback*>& listeners,
                                       const SaveFailure& failure) {
    if (!failure)
        return;
    for (QueueCallback* cb : listeners)
        cb->on_save_failed(*failure);
}

std::optional<MuxJob> QueueManager::get_job(const QUuid& job_id) const {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.constFind(job_id);
    if (it == _jobs.constEnd())
        return std::nullopt;
    return *it;
}

// Calls take on each job with the lock held, so take must not call back into the queue's locking
// methods. The element type of the result follows from what take returns.
template <class Take> auto QueueManager::_in_queue_order(Take take) const {
    std::lock_guard lock(_mutex);
    std::vector<std::invoke_result_t<Take, const MuxJob&>> out;
    out.reserve(_queue_order.size());
    for (const QUuid& id : _queue_order) {
        const auto it = _jobs.constFind(id);
        if (it != _jobs.constEnd())
            out.push_back(take(*it));
    }
    return out;
}

std::vector<MuxJob> QueueManager::get_all_jobs() const {
    return _in_queue_order([](const MuxJob& job) { return job; });
}

std::vector<JobSummary> QueueManager::get_job_summaries() const {
    return _in_queue_order(&JobSummary::of);
}

// A snapshot: a job may have been started or cancelled by the time the caller looks at it, which
// is why begin_processing checks the status again.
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

bool QueueManager::apply_status_locked(const QUuid& job_id, JobStatus status,
                                       const std::optional<QString>& error_message, MuxJob& copy,
                                       SaveFailure& failure, std::optional<RunToken> run) {
    const auto it = _jobs.find(job_id);
    if (it == _jobs.end())
        return false;
    // A change made without a token ends the current run's hold on the job, so late reports from
    // its worker are refused.
    if (run)
        _runs.insert(job_id, *run);
    else
        _runs.remove(job_id);
    it->status = status;
    // An absent or empty message leaves the job's earlier one standing.
    if (error_message && !error_message->isEmpty())
        it->error_message = error_message;
    if (status == JobStatus::QUEUED) {
        // Waiting again, as if it had never started.
        it->started_at.reset();
        it->progress = 0.0;
    } else if (status == JobStatus::PROCESSING) {
        it->started_at = LocalDateTime::now();
    } else if (is_finished_status(status)) {
        it->completed_at = LocalDateTime::now();
    }
    copy = *it;
    store_locked(
        {job_id}, [&] { _storage->save_job(copy, _positions.value(job_id)); }, failure);
    return true;
}

void QueueManager::update_job_status(const QUuid& job_id, JobStatus status,
                                     const std::optional<QString>& error_message) {
    change_status_if(job_id, status, error_message, [](JobStatus) { return true; });
}

// The common path for status changes. The check and the change happen under one lock, so nothing
// can slip in between. allowed is called with the lock held and must use the _locked helpers. An
// unknown job or a refused change returns false, with nothing written and no listener called.
bool QueueManager::change_status_if(const QUuid& job_id, JobStatus status,
                                    const std::optional<QString>& error_message,
                                    const std::function<bool(JobStatus current)>& allowed,
                                    std::optional<RunToken> run) {
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const auto it = _jobs.constFind(job_id);
        if (it == _jobs.constEnd() || !allowed(it->status))
            return false;
        apply_status_locked(job_id, status, error_message, copy, failure, run);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_status_changed(copy);
    notify_save_failure(listeners, failure);
    return true;
}

// The result tells the worker whether its run still holds the job, so it is true even when there
// are no listeners. Progress changes in memory and is not written to the store here.
bool QueueManager::update_run_progress(const QUuid& job_id, RunToken run, double progress,
                                       const QString& message) {
    std::optional<MuxJob> copy;
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        if (!holds_job_locked(job_id, run))
            return false;
        const auto it = _jobs.find(job_id);
        it->progress = progress;
        if (_callbacks.empty())
            return true;
        copy.emplace(*it);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_progress(*copy, progress, message);
    return true;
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
        it->progress = progress;
        if (_callbacks.empty())
            return;
        copy.emplace(*it);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_progress(*copy, progress, message);
}

// Drops the run tokens too, so a worker still busy with a removed job has its later reports
// refused. Ids without a job are harmless here.
void QueueManager::remove_jobs_locked(const QList<QUuid>& job_ids, SaveFailure& failure) {
    const QSet<QUuid> removed(job_ids.cbegin(), job_ids.cend());
    for (const QUuid& id : job_ids) {
        _jobs.remove(id);
        _runs.remove(id);
        _positions.remove(id);
    }
    // One pass over the order, however many go: a selection of thousands stays quick.
    _queue_order.removeIf([&removed](const QUuid& id) { return removed.contains(id); });
    // Only the removed rows change: the others keep their positions, gaps and all, so a
    // selection of thousands is not followed by writing every row behind it.
    store_locked(
        job_ids, [&] { _storage->delete_jobs(job_ids); }, failure);
}

// Removes the job whatever its status, even while it runs; remove_unless_processing is the one
// that spares running jobs.
void QueueManager::remove_job(const QUuid& job_id) {
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        remove_jobs_locked({job_id}, failure);
        listeners = _callbacks;
    }
    notify_save_failure(listeners, failure);
}

bool QueueManager::remove_if_not_processing(const QUuid& job_id) {
    return !remove_unless_processing({job_id}).isEmpty();
}

QList<QUuid> QueueManager::remove_unless_processing(const QList<QUuid>& job_ids) {
    QList<QUuid> removed;
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        QSet<QUuid> taken;
        for (const QUuid& id : job_ids) {
            const auto it = _jobs.constFind(id);
            // The taken set keeps an id that was passed twice from appearing twice in the result.
            if (it != _jobs.constEnd() && it->status != JobStatus::PROCESSING &&
                !taken.contains(id)) {
                taken.insert(id);
                removed.append(id);
            }
        }
        if (removed.isEmpty())
            return removed;
        remove_jobs_locked(removed, failure);
        listeners = _callbacks;
    }
    notify_save_failure(listeners, failure);
    return removed;
}

bool QueueManager::replace_job(const QUuid& old_id, const QUuid& new_id) {
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const auto old = _jobs.constFind(old_id);
        if (old == _jobs.constEnd() || old->status == JobStatus::PROCESSING ||
            !_jobs.contains(new_id) || old_id == new_id)
            return false;
        // Looked up before the old slot is overwritten, because afterwards new_id stands in the
        // list twice. With A, B, C and C replacing A, from is 2, the list becomes C, B, C, and
        // removing index 2 leaves C, B.
        const qsizetype from = _queue_order.indexOf(new_id);
        _queue_order[_queue_order.indexOf(old_id)] = new_id;
        _queue_order.removeAt(from);
        _jobs.remove(old_id);
        _runs.remove(old_id);
        // The new job takes the old one's place in the store too, in the same transaction.
        _positions.insert(new_id, _positions.take(old_id));
        store_locked(
            {old_id, new_id}, [&] { _storage->replace_rows({old_id}, rows_locked({new_id})); },
            failure);
    }
    notify_reordered(failure);
    return true;
}

void QueueManager::clear_completed() {
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        QList<QUuid> finished;
        for (const QUuid& id : _queue_order) {
            const auto it = _jobs.constFind(id);
            if (it != _jobs.constEnd() && is_finished_status(it->status))
                finished.append(id);
        }
        if (finished.isEmpty())
            return;
        remove_jobs_locked(finished, failure);
        listeners = _callbacks;
    }
    notify_save_failure(listeners, failure);
}

void QueueManager::cancel_job(const QUuid& job_id) {
    // Checked and changed under one lock, so a job the worker finishes this very moment is never
    // turned from COMPLETED into CANCELLED.
    change_status_if(job_id, JobStatus::CANCELLED, std::nullopt, is_active_status);
}

// Moves the waiting jobs among job_ids in front of the job now at row; others in the selection
// stay put. The moved jobs keep their order from the queue, not the order of job_ids. A row of 0
// or less means the front, and one past the end means the back.
bool QueueManager::move_jobs(const QList<QUuid>& job_ids, int row) {
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const QSet<QUuid> wanted(job_ids.cbegin(), job_ids.cend());
        QList<QUuid> moving;
        QList<QUuid> staying;
        int insert_at = 0;
        for (int i = 0; i < _queue_order.size(); ++i) {
            const QUuid& id = _queue_order[i];
            const auto it = _jobs.constFind(id);
            if (wanted.contains(id) && it != _jobs.constEnd() && it->status == JobStatus::QUEUED) {
                moving.append(id);
            } else {
                staying.append(id);
                // Counts the staying jobs above row, since the moved ones no longer take up
                // places. Moving A of A, B, C, D to row 3 counts B and C, so the result is B, C,
                // A, D.
                insert_at += i < row;
            }
        }
        if (moving.isEmpty())
            return false;
        QList<QUuid> order = staying.mid(0, insert_at);
        order.append(moving);
        order.append(staying.mid(insert_at));
        // A move that changes nothing is neither saved nor reported.
        if (order == _queue_order)
            return false;
        _queue_order = std::move(order);
        const QList<QUuid> changed = place_moved_locked(insert_at, int(moving.size()));
        store_locked(
            changed, [&] { _storage->save_positions(positions_locked(changed)); }, failure);
    }
    notify_reordered(failure);
    return true;
}

bool QueueManager::can_retry_locked(const QUuid& job_id) const {
    const auto it = _jobs.constFind(job_id);
    return it != _jobs.constEnd() &&
           (it->status == JobStatus::FAILED || it->status == JobStatus::CANCELLED);
}

// Makes the job look as if it had never run and puts it at the end of the queue with a new
// position. The job must exist, as the iterator is used unchecked, and the caller saves the row.
void QueueManager::retry_locked(const QUuid& job_id) {
    const auto it = _jobs.find(job_id);
    _runs.remove(job_id);
    it->status = JobStatus::QUEUED;
    it->progress = 0.0;
    it->error_message.reset();
    it->started_at.reset();
    it->completed_at.reset();
    _queue_order.removeAll(job_id);
    append_locked(job_id);
}

bool QueueManager::retry_job(const QUuid& job_id) {
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        if (!can_retry_locked(job_id))
            return false;
        retry_locked(job_id);
        store_locked(
            {job_id}, [&] { _storage->save_jobs(rows_locked({job_id})); }, failure);
    }
    notify_reordered(failure);
    return true;
}

int QueueManager::retry_failed_jobs() {
    int count = 0;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        // Collected first because retry_locked rearranges _queue_order, which must not happen
        // during the loop over it. The jobs keep their order among themselves: failed A, queued B
        // and failed C become B, A, C.
        QList<QUuid> retried;
        for (const QUuid& id : std::as_const(_queue_order)) {
            const auto it = _jobs.constFind(id);
            if (it != _jobs.constEnd() && it->status == JobStatus::FAILED)
                retried.append(id);
        }
        if (retried.isEmpty())
            return 0;
        for (const QUuid& id : std::as_const(retried))
            retry_locked(id);
        count = int(retried.size());
        // One transaction for them all.
        store_locked(
            retried, [&] { _storage->save_jobs(rows_locked(retried)); }, failure);
    }
    notify_reordered(failure);
    return count;
}

// Takes the lock itself, so callers must have released theirs.
void QueueManager::notify_reordered(const SaveFailure& failure) {
    std::vector<QueueCallback*> listeners;
    {
        std::lock_guard lock(_mutex);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_queue_reordered();
    notify_save_failure(listeners, failure);
}

std::optional<JobStatus> QueueManager::get_job_status(const QUuid& job_id) const {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.constFind(job_id);
    if (it == _jobs.constEnd())
        return std::nullopt;
    return it->status;
}

std::optional<QueueManager::RunToken> QueueManager::begin_processing(const QUuid& job_id) {
    RunToken run = 0;
    {
        std::lock_guard lock(_mutex);
        // Counted under the lock, so two workers cannot get the same token; a refused start just
        // leaves its number unused. The lock is then released because change_status_if takes it
        // again.
        run = ++_last_run;
    }
    // Only a waiting job: one that another worker runs already must not get a second MP4Box
    // writing the same output. Nothing while the other window owning the file runs the queue.
    if (!change_status_if(
            job_id, JobStatus::PROCESSING, std::nullopt,
            [this](JobStatus current) {
                return current == JobStatus::QUEUED && !_file_owned_elsewhere;
            },
            run))
        return std::nullopt;
    return run;
}

// The token, not the status, shows whose run it is: a job that was cancelled, retried and started
// again is PROCESSING once more, but under another token.
bool QueueManager::holds_job_locked(const QUuid& job_id, RunToken run) const {
    const auto it = _runs.constFind(job_id);
    return it != _runs.constEnd() && *it == run;
}

bool QueueManager::holds_job(const QUuid& job_id, RunToken run) const {
    std::lock_guard lock(_mutex);
    return holds_job_locked(job_id, run);
}

bool QueueManager::fail_queued(const QUuid& job_id, const QString& error_message) {
    return change_status_if(job_id, JobStatus::FAILED, error_message,
                            [](JobStatus current) { return current == JobStatus::QUEUED; });
}

// Returns a running job to waiting and drops its run token. Unlike retry_job, it leaves the job at
// its place in the queue.
bool QueueManager::put_back(const QUuid& job_id) {
    return change_status_if(job_id, JobStatus::QUEUED, std::nullopt,
                            [](JobStatus current) { return current == JobStatus::PROCESSING; });
}

// If run 4 was cancelled and the job now runs as run 5, an end reported with token 4 is refused
// and changes nothing. An accepted end drops the token, so a run can end only once.
bool QueueManager::end_processing(const QUuid& job_id, RunToken run, JobStatus outcome,
                                  const std::optional<QString>& error_message) {
    return change_status_if(job_id, outcome, error_message,
                            [&](JobStatus) { return holds_job_locked(job_id, run); });
}

} // namespace quillane
