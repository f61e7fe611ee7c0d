#pragma once

#include "core/queue/queue_store.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

class QLockFile;

namespace quillane {

// The queue database: an SQLite 3 file, by default "queue.db" in CONFIG_DIR. Every operation
// opens its own connection (waiting up to 5 s for another connection's lock), commits and
// closes it, so the store may be called from any thread. A failed operation rolls back and
// throws (SqliteError or QuillaneError).
// One store owns the file at a time, through the lock file "<file>.lock" held while it exists;
// a store whose lock another process holds touches nothing (owns_file() is false) and throws on
// every call. Where no lock file can be made (a read-only folder) the store only reads
// (is_read_only()): loading works, every write throws.
class QueueStorage : public QueueStore {
public:
    static constexpr int DB_VERSION = 1;

    // Creates the file's folder and brings the schema to DB_VERSION. A database of another
    // version is copied to "<name>.v<N>.bak" and emptied. A file that is no SQLite database, or
    // is damaged where the schema is read, is moved aside to "<file>.unreadable.bak" (or .bak.1,
    // ...) and replaced by a fresh one; opening_notice() then says so.
    explicit QueueStorage(const std::optional<QString>& db_path = std::nullopt);
    // "queue.db" in CONFIG_DIR.
    static QString default_path();
    ~QueueStorage() override;

    const QString& db_path() const { return _db_path; }

    void save_job(const MuxJob& job, int position) override;
    // One transaction: a single synchronous write for the lot.
    void save_jobs(const std::vector<std::pair<const MuxJob*, int>>& rows) override;
    // In queue order. A row that cannot be decoded comes back with load_error set.
    std::vector<StoredJob> load_all_jobs() override;
    void visit_all_jobs(const std::function<void(StoredJob&)>& visit) override;
    // The stored queue in order, as a listing shows it, without reading the jobs' tracks: id,
    // status, output file and whether an error message is there. A job that was running when its
    // program ended shows as loading shows it: FAILED. Absent when a row would not load as it
    // stands (an id in another form or unreadable, an unknown status, a column that is not JSON, an
    // id stored twice, a damaged file): the caller then loads the queue whole, which mends the file
    // and says what it set aside. A row damaged in a way these checks miss (JSON naming an unknown
    // language, a malformed time) is listed; the next whole load sets it aside, with its notice.
    // Absent too while another window owns the file. Defined in stored_summaries.cpp.
    std::optional<std::vector<JobSummary>> read_summaries() const;
    void delete_job(const QUuid& job_id) override;
    void delete_completed_jobs() override;
    void save_positions(const QList<QPair<QUuid, int>>& positions) override;
    void replace_rows(const QList<QUuid>& deleted,
                      const std::vector<std::pair<const MuxJob*, int>>& written) override;

    // Copies the file to "<file>.unreadable.bak" (or .bak.1, ...), then deletes the rows.
    std::optional<QString>
    set_aside_rows(const std::vector<std::optional<QString>>& stored_ids) override;
    // Moves the file (and its -journal, -wal, -shm) to "<file>.unreadable.bak" (or .bak.1, ...)
    // and creates a fresh database.
    QString replace_damaged_file(const QString& reason) override;
    std::optional<QString> opening_notice() const override { return _opening_notice; }
    QString location() const override { return _db_path; }
    bool owns_file() const override;
    bool is_read_only() const override { return _read_only; }
    QString lock_holder() const override { return _lock_holder; }
    QString lock_path() const;
    // Removes the lock file of a window that is gone (a crash on another computer sharing the
    // folder); the caller has the user's word for it. Refused, returning false, while a process
    // on this computer still holds the lock.
    static bool remove_lock_left_behind(const QString& db_path);

private:
    // Before a write: throws unless the store owns the file and may change it.
    void check_owned() const;
    // Before a read: throws only when another process owns the file.
    void check_readable() const;
    void initialise_schema();
    void visit_rows(const std::function<void(StoredJob&)>& visit);
    void back_up_old_version(qint64 current_version);
    QString move_file_aside(const QString& reason);
    QString unreadable_backup_path() const;
    void remember_stored_form(const QUuid& job_id, std::string_view text);
    QHash<QUuid, QStringList> stored_forms() const;
    void forget_stored_forms(const QList<QUuid>& job_ids);

    QString _db_path;
    // Held for the store's lifetime.
    std::unique_ptr<QLockFile> _lock;
    bool _owned_elsewhere = false;
    // What the lock file another process holds says of it (see QueueStore::lock_holder).
    QString _lock_holder;
    bool _read_only = false;
    std::optional<QString> _opening_notice;
    // Ids read in another text than the one written (braces, capitals, from elsewhere or from
    // an earlier version), by job. Every write and delete of the job reaches those rows too, so
    // no twin row is left to come back; a save replaces them by the written form.
    mutable std::mutex _stored_forms_mutex;
    QHash<QUuid, QStringList> _stored_forms;
};

} // namespace quillane
