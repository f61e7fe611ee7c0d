#include "core/queue/queue_manager.h"

#include "core/errors.h"
#include "core/logger.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace quillane {

QueueManager& QueueManager::instance() {
    static QueueManager queue;
    return queue;
}

namespace {
QString jobs_text(qsizetype count) {
    return count == 1 ? QStringLiteral("1 saved job") : QStringLiteral("%1 saved jobs").arg(count);
}

QString was_were(qsizetype count) {
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

// One line for the user; the log has the details.
QString unreadable_rows_notice(qsizetype count, const std::optional<QString>& backup_path) {
    if (!backup_path)
        return QStringLiteral("%1 could not be read and %2 left out of the queue.")
            .arg(jobs_text(count), was_were(count));
    return QStringLiteral("%1 could not be read and %2 removed from the queue. A copy of the queue "
                          "file as it was is kept as %3.")
        .arg(jobs_text(count), was_were(count), QDir::toNativeSeparators(*backup_path));
}

QString damaged_file_notice(qsizetype kept, const QString& backup_path) {
    if (kept == 0)
        return QStringLiteral("The saved queue file is damaged and none of its jobs could be "
                              "kept. The damaged file is kept as %1.")
            .arg(QDir::toNativeSeparators(backup_path));
    return QStringLiteral("The saved queue file is damaged. %1 read before the damage %2 kept; "
                          "the jobs after it are lost from the queue. The damaged file is kept "
                          "as %3.")
        .arg(jobs_text(kept), was_were(kept), QDir::toNativeSeparators(backup_path));
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
} // namespace

QueueManager::~QueueManager() {
    if (_loader.joinable())
        _loader.join();
}

std::optional<QString> QueueManager::enable_persistence(std::unique_ptr<QueueStore> store) {
    // Waits here for a read-ahead that is still loading: it holds the lock until it has ended.
    std::lock_guard lock(_mutex);
    if (!store && std::exchange(_loaded_ahead, false)) {
        if (_read_ahead_error)
            std::rethrow_exception(std::exchange(_read_ahead_error, nullptr));
        return _persistence_notice;
    }
    _loaded_ahead = false;
    return attach_locked(std::move(store));
}

void QueueManager::read_ahead(std::unique_ptr<QueueStore> store) {
    if (_loader.joinable())
        _loader.join();
    std::promise<void> holding_lock;
    std::future<void> lock_held = holding_lock.get_future();
    try {
        _loader = std::thread(
            [this, store = std::move(store), holding_lock = std::move(holding_lock)]() mutable {
                std::lock_guard lock(_mutex);
                holding_lock.set_value();
                try {
                    attach_locked(std::move(store));
                } catch (...) {
                    // Thrown again to whoever takes the result, as a load of their own would.
                    _read_ahead_error = std::current_exception();
                }
                _loaded_ahead = true;
            });
    } catch (const std::system_error& e) {
        // No thread to be had: the queue is loaded when it is first needed, as without this.
        LOG().warning(QStringLiteral("Cannot read the queue ahead: ") + error_text(e));
        return;
    }
    // From here on every other call waits for the load, so none comes before it.
    lock_held.wait();
}

std::optional<QString> QueueManager::attach_locked(std::unique_ptr<QueueStore> store) {
    _persistence_notice.reset();
    if (!store) {
        // Attached again (a new window in this process): the queue lets go of its file
        // first, or its own lock would keep the new store out.
        _storage.reset();
        _file_owned_elsewhere = false;
        try {
            store = std::make_unique<QueueStorage>();
        } catch (const std::exception& e) {
            // The window must come up all the same: the queue then lives in memory only.
            LOG().error(QStringLiteral("Cannot open the queue file: ") + error_text(e));
            _persistence_notice = QStringLiteral("The saved queue cannot be opened (%1). Jobs "
                                                 "added now are kept only until Quillane closes.")
                                      .arg(error_text(e));
            return _persistence_notice;
        }
    }
    if (!store->owns_file()) {
        _file_owned_elsewhere = true;
        _persistence_notice =
            QStringLiteral("The queue is in use by another Quillane window (%1). This window "
                           "keeps the jobs added to it only until it closes, and does not run "
                           "them: add and start jobs in the other window, or close it and "
                           "start Quillane again.")
                .arg(QDir::toNativeSeparators(store->location()));
        return _persistence_notice;
    }
    _file_owned_elsewhere = false;
    _storage = std::move(store);
    QStringList notices;
    if (const auto opening = _storage->opening_notice())
        notices << *opening;

    LoadState load;
    std::optional<QString> damage;
    try {
        _storage->visit_all_jobs([&](StoredJob& row) { load_row_locked(row, load); });
        if (!load.unreadable.empty())
            notices << set_aside_locked(load.unreadable);
        if (const std::optional<QString> failure = mend_loaded_rows_locked(load))
            notices << *failure;
    } catch (const QueueFileDamaged& e) {
        damage = e.message();
    } catch (const std::exception& e) {
        // Neither readable nor damaged (locked past the wait, no permission): what was read
        // is shown, the file is left as it is.
        LOG().error(QStringLiteral("Could not read the whole queue file: ") + error_text(e));
        notices << QStringLiteral("The saved queue could not be read completely (%1); %2 %3 "
                                  "loaded.")
                       .arg(error_text(e), jobs_text(_queue_order.size()),
                            was_were(_queue_order.size()));
    }
    if (damage)
        notices << replace_damaged_file_locked(*damage);
    if (!notices.isEmpty())
        _persistence_notice = notices.join(QLatin1Char(' '));
    return _persistence_notice;
}

void QueueManager::load_row_locked(StoredJob& row, LoadState& load) {
    try {
        if (row.load_error)
            throw QuillaneError(*row.load_error);
        MuxJob job = deserialize_job_data(row.job_id, std::move(row.data));
        if (job.status == JobStatus::PROCESSING) {
            // Its run ended with the Quillane that ran it (crash, kill, logout). FAILED, not
            // QUEUED: run again unasked it could overwrite, or build on, a half-written output
            // the user may want to look at; this way they see what happened, and Retry puts
            // it back. When it ended is not known, so it gets no completion time.
            job.status = JobStatus::FAILED;
            job.error_message = QStringLiteral("Interrupted: Quillane ended while this job was "
                                               "running. Its output file may be incomplete.");
            load.rewrite.append(row.job_id);
        }
        // One lookup: a repeated id replaces the job and keeps its place. (insert would copy.)
        const qsizetype before = _jobs.size();
        _jobs.emplace(row.job_id, std::move(job));
        if (_jobs.size() != before) {
            load.renumber = load.renumber || row.position != _queue_order.size();
            _queue_order.append(row.job_id);
        } else {
            // The job's rows become one, the one loaded.
            load.renumber = true;
            load.rewrite.append(row.job_id);
        }
    } catch (const std::exception& e) {
        LOG().error(QStringLiteral("Could not load stored job %1: %2")
                        .arg(row.stored_id.value_or(QStringLiteral("(no id)")), error_text(e)));
        load.unreadable.push_back(row.stored_id);
        load.renumber = true;
    }
}

std::optional<QString> QueueManager::mend_loaded_rows_locked(const LoadState& load) {
    SaveFailure failure;
    if (!load.rewrite.isEmpty()) {
        std::vector<std::pair<const MuxJob*, int>> rows;
        for (const QUuid& id : QSet<QUuid>(load.rewrite.cbegin(), load.rewrite.cend()))
            rows.emplace_back(&*_jobs.constFind(id), int(_queue_order.indexOf(id)));
        store_locked(
            load.rewrite, [&] { _storage->save_jobs(rows); }, failure);
    }
    // Later rows are written at their queue index: the stored positions must be exactly those
    // indexes, which a file written by an earlier version (gaps left by removals) may not hold.
    if (load.renumber)
        store_locked(
            _queue_order, [&] { _storage->save_order(_queue_order); }, failure);
    return failure;
}

QString QueueManager::set_aside_locked(const std::vector<std::optional<QString>>& unreadable) {
    const auto count = qsizetype(unreadable.size());
    std::optional<QString> backup_path;
    try {
        backup_path = _storage->set_aside_rows(unreadable);
    } catch (const QueueFileDamaged&) {
        throw;
    } catch (const std::exception& e) {
        // Without a copy the rows stay where they are: they are left out, not lost.
        LOG().error(QStringLiteral("Could not set aside unreadable stored jobs: ") + error_text(e));
    }
    if (backup_path)
        LOG().warning(
            QStringLiteral(
                "Removed %1 unreadable stored jobs; the queue file as it was is kept as %2")
                .arg(count)
                .arg(*backup_path));
    return unreadable_rows_notice(count, backup_path);
}

QString QueueManager::replace_damaged_file_locked(const QString& reason) {
    const qsizetype kept = _queue_order.size();
    QString backup_path;
    try {
        backup_path = _storage->replace_damaged_file(reason);
    } catch (const std::exception& e) {
        LOG().error(QStringLiteral("Could not replace the damaged queue file: ") + error_text(e));
        return QStringLiteral("The saved queue file is damaged and could not be moved aside "
                              "(%1). %2 read before the damage %3 loaded.")
            .arg(error_text(e), jobs_text(kept), was_were(kept));
    }
    // The jobs read before the damage go into the fresh file, in their order; what cannot be
    // written now is owed to it like any failed save.
    for (const QUuid& id : std::as_const(_queue_order))
        _unsaved.insert(id);
    SaveFailure failure;
    store_locked(
        {}, [] {}, failure);
    LOG().warning(
        QStringLiteral("Kept %1 jobs read before the damage in a fresh queue file").arg(kept));
    return damaged_file_notice(kept, backup_path) +
           (failure ? QLatin1Char(' ') + *failure : QString());
}

std::optional<QString> QueueManager::persistence_notice() const {
    std::lock_guard lock(_mutex);
    return _persistence_notice;
}

bool QueueManager::has_persistence() const {
    std::lock_guard lock(_mutex);
    return _storage != nullptr;
}

void QueueManager::disable_persistence() {
    std::lock_guard lock(_mutex);
    _storage.reset();
    _file_owned_elsewhere = false;
    // A load read ahead belongs to the store let go of.
    _loaded_ahead = false;
    _read_ahead_error = nullptr;
}

bool QueueManager::runs_jobs() const {
    std::lock_guard lock(_mutex);
    return !_file_owned_elsewhere;
}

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
        if (!_jobs.contains(id))
            _queue_order.append(id);
        _jobs.emplace(id, std::move(job));
        copy = _jobs.value(id);
        listeners = _callbacks;
        store_locked(
            {id}, [&] { _storage->save_job(copy, static_cast<int>(_queue_order.indexOf(id))); },
            failure);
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
            if (!_jobs.contains(id))
                _queue_order.append(id);
            _jobs.emplace(id, std::move(job));
            ids.append(id);
        }
        std::vector<std::pair<const MuxJob*, int>> rows;
        for (const QUuid& id : std::as_const(ids)) {
            copies.push_back(_jobs.value(id));
            rows.emplace_back(&*_jobs.constFind(id), static_cast<int>(_queue_order.indexOf(id)));
        }
        listeners = _callbacks;
        store_locked(
            ids, [&] { _storage->save_jobs(rows); }, failure);
    }
    for (const MuxJob& copy : copies)
        for (QueueCallback* cb : listeners)
            cb->on_job_added(copy);
    notify_save_failure(listeners, failure);
}

namespace {
QString failure_reason(const std::exception& e) {
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&e);
        sqlite && !sqlite->reason().isEmpty())
        return sqlite->reason();
    return QString::fromUtf8(e.what());
}
} // namespace

void QueueManager::store_locked(const QList<QUuid>& ids, const std::function<void()>& write,
                                SaveFailure& failure) {
    if (!_storage)
        return;
    try {
        write_owed_rows_locked();
        write();
        if (_save_failing)
            LOG().info(QStringLiteral("The queue file can be written again"));
        _save_failing = false;
    } catch (const std::exception& e) {
        for (const QUuid& id : ids)
            _unsaved.insert(id);
        LOG().error(QStringLiteral("Could not save the queue: ") + QString::fromUtf8(e.what()));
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

void QueueManager::write_owed_rows_locked() {
    if (_unsaved.isEmpty())
        return;
    std::vector<std::pair<const MuxJob*, int>> saves;
    for (const QUuid& id : std::as_const(_unsaved)) {
        const auto it = _jobs.constFind(id);
        if (it == _jobs.constEnd())
            _storage->delete_job(id);
        else
            saves.emplace_back(&*it, std::max<int>(0, _queue_order.indexOf(id)));
    }
    _storage->save_jobs(saves);
    _unsaved.clear();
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
    if (run)
        _runs.insert(job_id, *run);
    else
        _runs.remove(job_id);
    it->status = status;
    if (error_message && !error_message->isEmpty())
        it->error_message = error_message;
    if (status == JobStatus::PROCESSING)
        it->started_at = LocalDateTime::now();
    else if (is_finished_status(status))
        it->completed_at = LocalDateTime::now();
    copy = *it;
    store_locked(
        {job_id}, [&] { _storage->save_job(copy, std::max<int>(0, _queue_order.indexOf(job_id))); },
        failure);
    return true;
}

void QueueManager::update_job_status(const QUuid& job_id, JobStatus status,
                                     const std::optional<QString>& error_message) {
    change_status_if(job_id, status, error_message, [](JobStatus) { return true; });
}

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

void QueueManager::remove_jobs_locked(const QList<QUuid>& job_ids, SaveFailure& failure) {
    for (const QUuid& id : job_ids) {
        _jobs.remove(id);
        _runs.remove(id);
        _queue_order.removeAll(id);
    }
    // Owed on failure: the rows behind a removed one moved up, so all are written again.
    store_locked(
        job_ids + _queue_order, [&] { _storage->delete_jobs(job_ids, _queue_order); }, failure);
}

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
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const auto it = _jobs.constFind(job_id);
        if (it == _jobs.constEnd() || it->status == JobStatus::PROCESSING)
            return false;
        remove_jobs_locked({job_id}, failure);
        listeners = _callbacks;
    }
    notify_save_failure(listeners, failure);
    return true;
}

bool QueueManager::replace_job(const QUuid& old_id, const QUuid& new_id) {
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const auto old = _jobs.constFind(old_id);
        if (old == _jobs.constEnd() || old->status == JobStatus::PROCESSING ||
            !_jobs.contains(new_id) || old_id == new_id)
            return false;
        const qsizetype from = _queue_order.indexOf(new_id);
        _queue_order[_queue_order.indexOf(old_id)] = new_id;
        _queue_order.removeAt(from);
        _jobs.remove(old_id);
        _runs.remove(old_id);
        store_locked(
            QList<QUuid>{old_id} + _queue_order,
            [&] { _storage->delete_jobs({old_id}, _queue_order); }, failure);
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
    MuxJob copy;
    std::vector<QueueCallback*> listeners;
    SaveFailure failure;
    {
        // Check and change under one lock, so a job the worker finishes this very moment is
        // never turned from COMPLETED into CANCELLED.
        std::lock_guard lock(_mutex);
        const auto it = _jobs.constFind(job_id);
        if (it == _jobs.constEnd() || !is_active_status(it->status))
            return;
        apply_status_locked(job_id, JobStatus::CANCELLED, std::nullopt, copy, failure);
        listeners = _callbacks;
    }
    for (QueueCallback* cb : listeners)
        cb->on_job_status_changed(copy);
    notify_save_failure(listeners, failure);
}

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
                insert_at += i < row;
            }
        }
        if (moving.isEmpty())
            return false;
        QList<QUuid> order = staying.mid(0, insert_at);
        order.append(moving);
        order.append(staying.mid(insert_at));
        if (order == _queue_order)
            return false;
        _queue_order = std::move(order);
        // Owed on failure, every row is written again with its index: the order still arrives.
        store_locked(
            _queue_order, [&] { _storage->save_order(_queue_order); }, failure);
    }
    notify_reordered(failure);
    return true;
}

bool QueueManager::can_retry_locked(const QUuid& job_id) const {
    const auto it = _jobs.constFind(job_id);
    return it != _jobs.constEnd() &&
           (it->status == JobStatus::FAILED || it->status == JobStatus::CANCELLED);
}

void QueueManager::retry_locked(const QUuid& job_id, SaveFailure& failure) {
    const auto it = _jobs.find(job_id);
    _runs.remove(job_id);
    it->status = JobStatus::QUEUED;
    it->progress = 0.0;
    it->error_message.reset();
    it->started_at.reset();
    it->completed_at.reset();
    _queue_order.removeAll(job_id);
    _queue_order.append(job_id);
    const MuxJob& job = *it;
    store_locked(
        {job_id}, [&] { _storage->save_job(job, int(_queue_order.size()) - 1); }, failure);
}

bool QueueManager::retry_job(const QUuid& job_id) {
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        if (!can_retry_locked(job_id))
            return false;
        retry_locked(job_id, failure);
        // Rows written before removals carry stale positions: store the whole order.
        store_locked(
            _queue_order, [&] { _storage->save_order(_queue_order); }, failure);
    }
    notify_reordered(failure);
    return true;
}

int QueueManager::retry_failed_jobs() {
    int count = 0;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        const QList<QUuid> order = _queue_order;
        for (const QUuid& id : order) {
            const auto it = _jobs.constFind(id);
            if (it == _jobs.constEnd() || it->status != JobStatus::FAILED)
                continue;
            retry_locked(id, failure);
            ++count;
        }
        if (count == 0)
            return 0;
        store_locked(
            _queue_order, [&] { _storage->save_order(_queue_order); }, failure);
    }
    notify_reordered(failure);
    return count;
}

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

bool QueueManager::end_processing(const QUuid& job_id, RunToken run, JobStatus outcome,
                                  const std::optional<QString>& error_message) {
    return change_status_if(job_id, outcome, error_message,
                            [&](JobStatus) { return holds_job_locked(job_id, run); });
}

} // namespace quillane
