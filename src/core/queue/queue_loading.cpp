#include "core/queue/queue_manager.h"

#include "core/errors.h"
#include "core/logger.h"
#include "core/queue/queue_storage.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <future>
#include <limits>
#include <system_error>
#include <utility>

// Loading the stored queue: attaching the store, reading its rows, mending what loading found,
// setting unreadable rows aside, replacing a damaged file, and reading a long queue ahead.
namespace quillane {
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
    _held_file.reset();
    if (!store->owns_file()) {
        _file_owned_elsewhere = true;
        _held_file = store->location();
        _persistence_notice =
            QStringLiteral("The queue is in use by another Quillane window (%1). This window "
                           "keeps the jobs added to it only until it closes, and does not run "
                           "them: add and start jobs in the other window, or close it and "
                           "start Quillane again. Its lock file %2 names %3; if that window is "
                           "gone (its computer crashed or was switched off), this window can "
                           "take the queue over.")
                .arg(QDir::toNativeSeparators(store->location()),
                     QDir::toNativeSeparators(store->location() + QStringLiteral(".lock")),
                     store->lock_holder());
        return _persistence_notice;
    }
    if (store->is_read_only())
        return load_read_only_locked(*store);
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

std::optional<QString> QueueManager::load_read_only_locked(QueueStore& store) {
    // Shown, never written: the store is not kept, and no job runs from a file that another
    // window may use without knowing of this one.
    _file_owned_elsewhere = true;
    LoadState load;
    QString problem;
    try {
        store.visit_all_jobs([&](StoredJob& row) { load_row_locked(row, load); });
    } catch (const std::exception& e) {
        LOG().error(QStringLiteral("Could not read the whole queue file: ") + error_text(e));
        problem = QStringLiteral(" Not all of it could be read (%1).").arg(error_text(e));
    }
    _persistence_notice =
        QStringLiteral("The queue file %1 cannot be locked (its folder cannot be written), so "
                       "this window shows its jobs without changing the file, and runs none of "
                       "them. Jobs added now are kept only until Quillane closes.%2")
            .arg(QDir::toNativeSeparators(store.location()), problem);
    return _persistence_notice;
}

std::optional<QString> QueueManager::take_over_file() {
    std::optional<QString> notice;
    SaveFailure failure;
    {
        std::lock_guard lock(_mutex);
        if (!_held_file)
            return _persistence_notice;
        const QString path = *_held_file;
        if (!QueueStorage::remove_lock_left_behind(path))
            return QStringLiteral("The queue cannot be taken over: a process on this computer "
                                  "still holds its lock file %1.")
                .arg(QDir::toNativeSeparators(path + QStringLiteral(".lock")));
        // The jobs added here meanwhile go behind the stored ones, and into the file.
        const QHash<QUuid, MuxJob> own = std::exchange(_jobs, {});
        const QList<QUuid> own_order = std::exchange(_queue_order, {});
        _positions.clear();
        _next_position = 0;
        try {
            notice = attach_locked(std::make_unique<QueueStorage>(path));
        } catch (const std::exception& e) {
            notice = QStringLiteral("The saved queue cannot be opened (%1). Jobs added now are "
                                    "kept only until Quillane closes.")
                         .arg(error_text(e));
        }
        for (const QUuid& id : own_order) {
            if (_jobs.contains(id))
                continue;
            _jobs.insert(id, own.value(id));
            append_locked(id);
            if (_storage)
                _unsaved.insert(id);
        }
        store_locked(
            {}, [] {}, failure);
    }
    notify_reordered(failure);
    return notice;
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
            // Gaps and negative numbers are fine. A position not above the one before is not (a
            // job stored twice, a version that let two rows share one), nor one so far out that
            // the numbers could run out for jobs added or moved beyond it.
            const bool out_of_range = row.position > std::numeric_limits<int>::max() / 2 ||
                                      row.position < std::numeric_limits<int>::min() / 2;
            const bool in_order =
                _queue_order.isEmpty() || row.position > _positions.value(_queue_order.last());
            load.renumber = load.renumber || out_of_range || !in_order;
            _queue_order.append(row.job_id);
            // Renumbered below when out of range; meanwhile held within int.
            _positions.insert(row.job_id,
                              int(std::clamp<qint64>(row.position, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max())));
            if (!out_of_range)
                _next_position = std::max(_next_position, int(row.position) + 1);
        } else {
            // The job's rows become one, the one loaded.
            load.renumber = true;
            load.rewrite.append(row.job_id);
        }
    } catch (const std::exception& e) {
        LOG().error(QStringLiteral("Could not load stored job %1: %2")
                        .arg(row.stored_id.value_or(QStringLiteral("(no id)")), error_text(e)));
        load.unreadable.push_back(row.stored_id);
    }
}

std::optional<QString> QueueManager::mend_loaded_rows_locked(const LoadState& load) {
    SaveFailure failure;
    // Rows are written at their job's stored position, so the positions must increase along
    // the queue before any row is written.
    if (load.renumber)
        number_positions_locked();
    if (!load.rewrite.isEmpty()) {
        const QSet<QUuid> once(load.rewrite.cbegin(), load.rewrite.cend());
        const QList<QUuid> ids(once.cbegin(), once.cend());
        store_locked(
            ids, [&] { _storage->save_jobs(rows_locked(ids)); }, failure);
    }
    if (load.renumber)
        store_locked(
            _queue_order, [&] { _storage->save_positions(positions_locked(_queue_order)); },
            failure);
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
    number_positions_locked();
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

} // namespace quillane
