/*
 * Keeps the job queue in an SQLite file beside a lock file that one window holds for as long as
 * its storage object lives. The constructor takes the lock and then brings the schema up to date;
 * later calls open a connection of their own, and row changes run in one transaction. Loading
 * turns a row that cannot be read into a StoredJob with a load_error, while damage to the file
 * itself is raised as QueueFileDamaged. Loading also remembers job ids spelled differently from
 * the written form, and later deletes, rewrites and moves rely on that to find their rows.
 */
#include "core/queue/queue_storage.h"

#include "core/errors.h"
#include "core/logger.h"
#include "core/queue/stored_track_states.h"
#include "core/settings/runtime_dirs.h"
#include "core/storage/file_backup.h"
#include "core/storage/json_writer.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/utf8_text.h"
#include "core/storage/uuid_text.h"
#include "core/tags/stored_tags.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <sqlite3.h>

namespace quillane {

namespace {

using nlohmann::ordered_json;

const char* const kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS db_version (version INTEGER PRIMARY KEY)";
// The primary key compares job_id as text, so two spellings of one id are two rows. SQLite also
// lets a TEXT primary key be NULL, which is why the reading and set-aside code allows for a row
// without an id.
const char* const kCreateJobsTable = "CREATE TABLE IF NOT EXISTS jobs ("
                                     "job_id TEXT PRIMARY KEY, "
                                     "video_state TEXT, "
                                     "audio_tracks TEXT, "
                                     "subtitle_tracks TEXT, "
                                     "chapters TEXT, "
                                     "output_file TEXT NOT NULL, "
                                     "status TEXT NOT NULL, "
                                     "error_message TEXT, "
                                     "created_at TEXT NOT NULL, "
                                     "started_at TEXT, "
                                     "completed_at TEXT, "
                                     "queue_position INTEGER NOT NULL, "
                                     "tags TEXT)";

// The columns load_all_jobs reads, by name: an old table may order them differently.
enum Column {
    JOB_ID,
    VIDEO_STATE,
    AUDIO_TRACKS,
    SUBTITLE_TRACKS,
    CHAPTERS,
    OUTPUT_FILE,
    STATUS,
    ERROR_MESSAGE,
    CREATED_AT,
    STARTED_AT,
    COMPLETED_AT,
    QUEUE_POSITION,
    TAGS,
    // Must stay last: it sizes kColumnNames and the index array that visit_rows fills.
    COLUMN_COUNT
};
// Indexed by Column, so the names must keep the order of the enum. They serve both to find the
// columns in a table and to name them in error messages.
const char* const kColumnNames[COLUMN_COUNT] = {
    "job_id",       "video_state",    "audio_tracks",  "subtitle_tracks", "chapters",
    "output_file",  "status",         "error_message", "created_at",      "started_at",
    "completed_at", "queue_position", "tags"};

std::optional<std::string> optional_json(const std::optional<ordered_json>& value) {
    return value ? std::optional(to_stored_json(*value)) : std::nullopt;
}

// A job without tracks still gets an empty JSON array, not NULL: read_row fetches the track
// columns with json(), which throws for NULL.
template <typename State> std::string json_array(const std::vector<State>& states) {
    ordered_json array = ordered_json::array();
    for (const State& s : states)
        array.push_back(s.to_dict());
    return to_stored_json(array);
}

std::optional<QString> timestamp_text(const std::optional<LocalDateTime>& t) {
    return t ? std::optional(t->to_text()) : std::nullopt;
}

// The columns of one row of "SELECT * FROM jobs", by name; throws QuillaneError for a missing
// column or value.
class RowReader {
public:
    // Keeps references only, so the statement and the index array must outlive the reader. One
    // reader serves a whole select: after each step() it reads the new current row.
    RowReader(const SqliteStatement& row, const int (&columns)[COLUMN_COUNT])
        : _row(row), _columns(columns) {}

    // Gives a view, not a copy; read_row and visit_rows are done with it before the next step(). A
    // column the table lacks throws in index(), whereas a NULL value gives nullopt.
    std::optional<std::string_view> raw(Column c) const { return _row.text(index(c)); }
    std::optional<QString> optional_text(Column c) const {
        const auto t = raw(c);
        return t ? std::optional(text_from_utf8(*t)) : std::nullopt;
    }
    QString text(Column c) const {
        const auto t = optional_text(c);
        if (!t)
            throw QuillaneError(
                QStringLiteral("Stored job has no %1").arg(QLatin1String(kColumnNames[c])));
        return *t;
    }
    // An unknown name is an error rather than some default status; read_row turns it into the
    // job's load_error.
    JobStatus status(Column c) const {
        const std::string_view name = json(c);
        const auto status = job_status_from_name(name);
        if (!status)
            throw QuillaneError(
                QStringLiteral("Unknown stored job status '%1'").arg(text_from_utf8(name)));
        return *status;
    }
    LocalDateTime timestamp(Column c) const {
        const std::string_view stored = json(c);
        const auto t = LocalDateTime::parse(stored);
        if (!t)
            throw QuillaneError(
                QStringLiteral("Invalid stored timestamp '%1'").arg(text_from_utf8(stored)));
        return *t;
    }
    // Absent for NULL or empty text.
    std::optional<LocalDateTime> optional_timestamp(Column c) const {
        // Tested before timestamp() is called, because that one throws for NULL, and a job that
        // has not started or ended has no time here.
        if (optional_json(c).empty())
            return std::nullopt;
        return timestamp(c);
    }
    // The column's JSON; empty for NULL or empty text.
    std::string_view optional_json(Column c) const { return raw(c).value_or(std::string_view()); }
    // As optional_json, and empty too for a column the table does not have (an older file).
    std::string_view json_if_present(Column c) const {
        // Looks at the index itself, since optional_json would throw for a missing column by way
        // of index().
        return _columns[c] < 0 ? std::string_view() : optional_json(c);
    }
    // The column's bytes (JSON or not); throws for NULL.
    std::string_view json(Column c) const {
        const auto t = raw(c);
        if (!t)
            throw QuillaneError(
                QStringLiteral("Stored job has no %1").arg(QLatin1String(kColumnNames[c])));
        return *t;
    }
    // Read as a number: asking for its text first would make SQLite write the number out.
    qint64 integer(Column c) const { return _row.integer(index(c)); }

private:
    // visit_rows leaves -1 for a name it did not find; the check keeps that -1 from being passed
    // on as a column number.
    int index(Column c) const {
        if (_columns[c] < 0)
            throw QuillaneError(QStringLiteral("The jobs table has no column %1")
                                    .arg(QLatin1String(kColumnNames[c])));
        return _columns[c];
    }

    const SqliteStatement& _row;
    const int (&_columns)[COLUMN_COUNT];
};

// The file itself is damaged (or cannot be read back), as opposed to being locked, missing or
// read-only: what a disk or sync fault leaves behind.
bool is_damage(const SqliteError& e) {
    return e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB || e.code() == SQLITE_IOERR;
}

// Reads the fields in order and stops at the first that fails. The job then carries the error and
// its id exactly as stored, the form set_aside_rows needs to delete the row; fields after the
// failing one, the position among them, keep their defaults.
StoredJob read_row(const RowReader& row) {
    StoredJob job;
    // Read outside the try: a table with no job_id column at all is an error of the whole load,
    // not of one row. A NULL id goes on as empty text and is reported below as malformed, with
    // stored_id left absent.
    const std::optional<std::string_view> stored_id = row.raw(JOB_ID);
    const std::string_view id = stored_id.value_or(std::string_view());
    try {
        job.job_id = uuid_from_text(id);
        if (job.job_id.isNull())
            throw QuillaneError(QStringLiteral("Malformed stored job id '%1'")
                                    .arg(QString::fromUtf8(id.data(), qsizetype(id.size()))));
        StoredJobData& d = job.data;
        if (const auto video = row.optional_json(VIDEO_STATE); !video.empty())
            d.video_state = read_stored_video_state(video);
        // NULL is an error for the two track lists, since insert_rows writes an array even when
        // there are no tracks. For the video and chapters above and below, NULL simply means that
        // the job has none.
        d.audio_tracks = read_stored_audio_states(row.json(AUDIO_TRACKS));
        d.subtitle_tracks = read_stored_subtitle_states(row.json(SUBTITLE_TRACKS));
        if (const auto chapters = row.optional_json(CHAPTERS); !chapters.empty())
            d.chapters = read_stored_chapter_state(chapters);
        // Covers both a job without tags and a table that has no tags column, as when a file that
        // is only read was never upgraded.
        if (const auto tags = row.json_if_present(TAGS); !tags.empty())
            d.tags = read_stored_tags(tags);
        d.output_file = row.text(OUTPUT_FILE);
        d.status = row.status(STATUS);
        d.error_message = row.optional_text(ERROR_MESSAGE);
        d.created_at = row.timestamp(CREATED_AT);
        d.started_at = row.optional_timestamp(STARTED_AT);
        d.completed_at = row.optional_timestamp(COMPLETED_AT);
        job.position = row.integer(QUEUE_POSITION);
    } catch (const std::exception& e) {
        job.load_error = QString::fromUtf8(e.what());
        if (stored_id)
            job.stored_id = text_from_utf8(*stored_id);
    }
    return job;
}

// Who holds a lock file, as it records: "process 4242 (quillane) on host studio".
QString lock_holder_text(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return QStringLiteral("no process that can be read");
    // The two names go in through a single arg() call, so a percent sign and digit inside the
    // program's name is not taken for a placeholder. With pid 4242, no program name and host
    // studio the text is "process 4242 on host studio".
    return QStringLiteral("process %1%2 on host %3")
        .arg(pid)
        .arg(app.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(app),
             host.isEmpty() ? QStringLiteral("unknown") : host);
}

} // namespace

QString QueueStorage::default_path() {
    return QDir(CONFIG_DIR()).filePath(QStringLiteral("queue.db"));
}

QueueStorage::QueueStorage(const std::optional<QString>& db_path)
    : _db_path(db_path.value_or(default_path())) {
    // The folder has to exist before the lock file is tried; otherwise a first start would fail to
    // make the lock and end up in the read-only branch.
    const QString dir = QFileInfo(_db_path).absolutePath();
    if (!QDir().mkpath(dir))
        throw QuillaneError(QStringLiteral("Cannot create the folder %1").arg(dir));
    // Ownership lasts the whole session, SQLite's own locks one transaction: a lock file of
    // its own. QLockFile writes the owner's pid, host and boot into it, so the lock of a
    // Quillane that was killed or crashed is taken over at the next start, while a live
    // owner's lock never goes stale by age (stale time 0); on Unix it also holds a native lock
    // on the file, and it works alike on every system Quillane is built for.
    auto lock = std::make_unique<QLockFile>(lock_path());
    lock->setStaleLockTime(0);
    // A timeout of 0 tries without waiting, so a second window learns at once that the queue is
    // taken instead of hanging at its start.
    if (lock->tryLock(0)) {
        _lock = std::move(lock);
    } else if (lock->error() == QLockFile::LockFailedError) {
        // The constructor returns normally without opening the database; from here on
        // check_readable refuses reads and writes alike.
        _owned_elsewhere = true;
        _lock_holder = lock_holder_text(*lock);
        LOG().warning(QStringLiteral("The queue file %1 is in use by another Quillane window: "
                                     "its lock file %2 names %3")
                          .arg(_db_path, lock_path(), _lock_holder));
        return;
    } else {
        // No lock file can be made (a read-only folder): unlocked, another window could not know
        // of this one, so the file is only read.
        _read_only = true;
        LOG().warning(QStringLiteral("Cannot make the lock file %1; the queue file is only read")
                          .arg(lock_path()));
        return;
    }
    // Reached only with the lock held, so no other window that honours the lock creates, upgrades
    // or moves the file at the same time.
    try {
        initialise_schema();
    } catch (const SqliteError& e) {
        // Errors such as a busy file pass on to the caller: moving the file aside for them would
        // take away a queue that is still intact.
        if (!is_damage(e))
            throw;
        const QString backup_path = move_file_aside(e.message());
        // The second attempt starts from no file at all. If it fails too, the error leaves the
        // constructor.
        initialise_schema();
        _opening_notice = QStringLiteral("The saved queue file could not be read, so Quillane "
                                         "started with an empty queue; none of its jobs could be "
                                         "kept. The old file is kept as %1.")
                              .arg(QDir::toNativeSeparators(backup_path));
    }
}

QueueStorage::~QueueStorage() = default;

// Says only that no other window holds the file. It is true as well when no lock file could be
// made, and then writes are still refused by check_owned.
bool QueueStorage::owns_file() const {
    return !_owned_elsewhere;
}

QString QueueStorage::lock_path() const {
    return _db_path + QStringLiteral(".lock");
}

// Returns true when no lock file stands in the way afterwards, whether it was removed now or was
// not there to begin with.
bool QueueStorage::remove_lock_left_behind(const QString& db_path) {
    QLockFile lock(db_path + QStringLiteral(".lock"));
    // Refused while a process on this computer still holds the file's native lock.
    return lock.removeStaleLockFile() || !QFileInfo::exists(db_path + QStringLiteral(".lock"));
}

void QueueStorage::check_readable() const {
    if (_owned_elsewhere)
        throw QuillaneError(
            QStringLiteral("The queue file %1 is in use by another Quillane window").arg(_db_path));
}

// Asks check_readable first, so a file held by another window gives that message and the one below
// is left for the folder without a lock.
void QueueStorage::check_owned() const {
    check_readable();
    if (_read_only)
        throw QuillaneError(
            QStringLiteral("The queue file %1 could not be locked and is only read").arg(_db_path));
}

namespace {
// Files written before jobs had tags lack the column; it is added in place (older versions
// still read such a file: they select their columns by name).
bool has_tags_column(SqliteConnection& db) {
    SqliteStatement columns = db.prepare("SELECT count(*) FROM pragma_table_info('jobs') "
                                         "WHERE name = 'tags'");
    return columns.step() && columns.integer(0) == 1;
}

// Exactly the version row DB_VERSION, the jobs table with every column and both indexes.
bool is_current_schema(SqliteConnection& db) {
    SqliteStatement versions = db.prepare("SELECT version FROM db_version");
    // The order of the tests matters: the first step() fetches the row the middle tests read, and
    // the last one looks for a second row, whose presence makes the file not current.
    if (!versions.step() || versions.is_null(0) ||
        versions.integer(0) != QueueStorage::DB_VERSION || versions.step())
        return false;
    SqliteStatement objects =
        db.prepare("SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = 'jobs') OR "
                   "(type = 'index' AND name IN ('idx_status', 'idx_queue_position'))");
    // Three stands for the jobs table and its two indexes.
    return objects.step() && objects.integer(0) == 3 && has_tags_column(db);
}
} // namespace

// Handles three cases besides a current file. A new file gets its tables; one of the same version
// that lacks a column or an index is completed with its jobs kept; one of another version, older
// or newer, is copied and then emptied. The changes after the version check share one transaction,
// so they take effect together or not at all.
void QueueStorage::initialise_schema() {
    SqliteConnection db(_db_path);
    // Comes first because both version queries fail to prepare when the table does not exist.
    db.exec(kCreateVersionTable);
    // A current file is only read: rewriting its version row would cost a synchronous write
    // at every start, on a busy disk the slowest step of showing the window.
    if (is_current_schema(db))
        return;
    // Stays empty for a new file, and then there is no mismatch: a jobs table found without a
    // version row is kept.
    std::optional<qint64> current_version;
    {
        // The inner block ends this statement before the tables are dropped, as SQLite refuses to
        // drop a table while a select on the connection is unfinished.
        SqliteStatement select = db.prepare("SELECT version FROM db_version");
        if (select.step() && !select.is_null(0))
            current_version = select.integer(0);
    }
    const bool mismatch = current_version && *current_version != DB_VERSION;
    // Copied before the transaction begins, so the copy shows the file with its old tables still
    // in place.
    if (mismatch)
        back_up_old_version(*current_version);

    SqliteTransaction transaction(db);
    if (mismatch) {
        db.exec("DROP TABLE IF EXISTS jobs");
        db.exec("DROP TABLE IF EXISTS db_version");
        db.exec(kCreateVersionTable);
    }
    // Clearing before the insert leaves exactly one version row, which is_current_schema insists
    // on; otherwise the next start would do all this again.
    db.exec("DELETE FROM db_version");
    SqliteStatement insert = db.prepare("INSERT INTO db_version (version) VALUES (?)");
    insert.bind(1, DB_VERSION);
    insert.run();
    db.exec(kCreateJobsTable);
    // The CREATE above does nothing when a jobs table is already there, so only a kept older table
    // can still lack the column here.
    if (!has_tags_column(db))
        db.exec("ALTER TABLE jobs ADD COLUMN tags TEXT");
    db.exec("CREATE INDEX IF NOT EXISTS idx_status ON jobs(status)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_queue_position ON jobs(queue_position)");
    transaction.commit();
}

void QueueStorage::back_up_old_version(qint64 current_version) {
    LOG().warning(QStringLiteral("Queue database version mismatch (current: %1, expected: %2). "
                                 "Clearing incompatible jobs.")
                      .arg(current_version)
                      .arg(DB_VERSION));
    // The copy lies beside the original and is named for the version it holds: queue.db at version
    // 7 becomes queue.v7.bak.
    const QFileInfo info(_db_path);
    const QString backup_path = info.dir().filePath(
        QStringLiteral("%1.v%2.bak").arg(info.completeBaseName()).arg(current_version));
    try {
        copy_file_with_times(_db_path, backup_path);
        LOG().info(QStringLiteral("Backed up old queue to %1").arg(backup_path));
    } catch (const std::exception& e) {
        LOG().error(
            QStringLiteral("Failed to backup old queue: %1").arg(QString::fromUtf8(e.what())));
    }
}

QString QueueStorage::unreadable_backup_path() const {
    return next_free_path(_db_path + QStringLiteral(".unreadable.bak"));
}

// Leaves no file under the database's name, so callers run initialise_schema next. No connection
// may be open at this point, because some systems refuse to rename an open file; in the
// constructor, unwinding has already closed the one that failed.
QString QueueStorage::move_file_aside(const QString& reason) {
    // Moved, not copied: the file is kept whole, and a fresh database takes its place.
    const QString backup_path = unreadable_backup_path();
    if (!QFile::rename(_db_path, backup_path))
        throw QuillaneError(
            QStringLiteral("%1; it could not be moved aside to %2").arg(reason, backup_path));
    // SQLite finds these files by the database's name. Left behind, they could be applied to the
    // fresh database; moved with the same endings, they still belong to the old one.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        const QString name = _db_path + QLatin1String(companion);
        if (QFileInfo::exists(name))
            QFile::rename(name, backup_path + QLatin1String(companion));
    }
    LOG().error(QStringLiteral("%1. Moved it to %2; a fresh queue file takes its place.")
                    .arg(reason, backup_path));
    return backup_path;
}

// The way on after QueueFileDamaged. In a window that may only read, check_owned throws before
// anything is moved.
QString QueueStorage::replace_damaged_file(const QString& reason) {
    check_owned();
    const QString backup_path = move_file_aside(reason);
    initialise_schema();
    std::lock_guard lock(_stored_forms_mutex);
    // The remembered spellings belong to rows of the file just moved away.
    _stored_forms.clear();
    return backup_path;
}

// One job can collect several spellings, since rows that differ only in how the id is written read
// as the same id.
void QueueStorage::remember_stored_form(const QUuid& job_id, std::string_view text) {
    const QString form = text_from_utf8(text);
    std::lock_guard lock(_stored_forms_mutex);
    QStringList& forms = _stored_forms[job_id];
    if (!forms.contains(form))
        forms.append(form);
}

// Returns a copy, so callers work on the database without holding the mutex.
QHash<QUuid, QStringList> QueueStorage::stored_forms() const {
    std::lock_guard lock(_stored_forms_mutex);
    return _stored_forms;
}

void QueueStorage::forget_stored_forms(const QList<QUuid>& job_ids) {
    std::lock_guard lock(_stored_forms_mutex);
    for (const QUuid& id : job_ids)
        _stored_forms.remove(id);
}

namespace {
// Calls each(text) for every text a job's rows may have: the written form, then any other read.
template <typename Each>
void for_each_id_text(const QUuid& job_id, const QHash<QUuid, QStringList>& forms, Each each) {
    // A spelling that no row has simply matches nothing in the callers' statements, so trying the
    // written form first costs no check.
    each(job_id.toString(QUuid::WithoutBraces));
    if (forms.isEmpty())
        return;
    for (const QString& text : forms.value(job_id))
        each(text);
}

void delete_rows(SqliteConnection& db, const QList<QUuid>& job_ids,
                 const QHash<QUuid, QStringList>& forms) {
    SqliteStatement del = db.prepare("DELETE FROM jobs WHERE job_id = ?");
    for (const QUuid& id : job_ids) {
        for_each_id_text(id, forms, [&](const QString& text) {
            del.bind(1, text);
            del.run();
            del.reset();
        });
    }
}
} // namespace

void QueueStorage::save_job(const MuxJob& job, int position) {
    save_jobs({{&job, position}});
}

void QueueStorage::save_jobs(const std::vector<std::pair<const MuxJob*, int>>& rows) {
    replace_rows({}, rows);
}

namespace {
void insert_rows(SqliteConnection& db, const std::vector<std::pair<const MuxJob*, int>>& rows) {
    // OR REPLACE swaps out a whole row with the same id text, so new and changed jobs are saved
    // alike. The bind numbers below follow this column list.
    SqliteStatement insert = db.prepare(
        "INSERT OR REPLACE INTO jobs (job_id, video_state, audio_tracks, subtitle_tracks, "
        "chapters, output_file, status, error_message, created_at, started_at, completed_at, "
        "queue_position, tags) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& [job, position] : rows) {
        const auto video = job->video ? std::optional(job->video->to_dict()) : std::nullopt;
        const auto chapters =
            job->chapters ? std::optional(job->chapters->to_dict()) : std::nullopt;
        insert.bind(1, job->id_text());
        insert.bind(2, optional_json(video));
        insert.bind(3, json_array(job->audio_tracks));
        insert.bind(4, json_array(job->subtitle_tracks));
        insert.bind(5, optional_json(chapters));
        insert.bind(6, job->output_file);
        insert.bind(7, job_status_name(job->status));
        insert.bind(8, job->error_message);
        insert.bind(9, job->created_at.to_text());
        insert.bind(10, timestamp_text(job->started_at));
        insert.bind(11, timestamp_text(job->completed_at));
        insert.bind(12, position);
        // Empty tags are stored as NULL and therefore load as no tags at all.
        insert.bind(13, job->tags && !job->tags->is_empty()
                            ? std::optional(to_stored_json(job->tags->to_dict()))
                            : std::nullopt);
        insert.run();
        // A statement has to be reset before it can be bound and run for the next job.
        insert.reset();
    }
}
} // namespace

// Deletes and writes in one transaction, so a reader never finds a job removed but not yet
// rewritten. A job id that appears in both lists ends up written.
void QueueStorage::replace_rows(const QList<QUuid>& deleted,
                                const std::vector<std::pair<const MuxJob*, int>>& written) {
    check_owned();
    const QHash<QUuid, QStringList> forms = stored_forms();
    // A row read under another text than the written form makes way for it.
    QList<QUuid> gone = deleted;
    // Example: a row was read with its id in braces. Writing the job adds a row without braces,
    // which the primary key treats as a different one, so the job joins the deletions here and
    // ends up with a single row.
    for (const auto& [job, position] : written)
        if (forms.contains(job->job_id) && !gone.contains(job->job_id))
            gone.append(job->job_id);
    SqliteConnection db(_db_path);
    SqliteTransaction transaction(db);
    // Has to run before the insert: delete_rows also removes the written form and would take the
    // new rows with it.
    if (!gone.isEmpty())
        delete_rows(db, gone, forms);
    if (!written.empty())
        insert_rows(db, written);
    transaction.commit();
    // Only after the commit: if the transaction fails, the old rows still stand and their
    // spellings are needed for the next attempt.
    forget_stored_forms(gone);
}

std::vector<StoredJob> QueueStorage::load_all_jobs() {
    std::vector<StoredJob> jobs;
    visit_all_jobs([&](StoredJob& job) { jobs.push_back(std::move(job)); });
    return jobs;
}

// Rows are handed over as they are read, so when QueueFileDamaged is thrown, visit may already
// have received some of the jobs.
void QueueStorage::visit_all_jobs(const std::function<void(StoredJob&)>& visit) {
    check_readable();
    try {
        visit_rows(visit);
    } catch (const SqliteError& e) {
        if (!is_damage(e))
            throw;
        throw QueueFileDamaged(e.message());
    }
}

void QueueStorage::visit_rows(const std::function<void(StoredJob&)>& visit) {
    SqliteConnection db(_db_path);
    SqliteStatement select = db.prepare("SELECT * FROM jobs ORDER BY queue_position");
    int columns[COLUMN_COUNT];
    // Marks every column as missing until its name turns up; the loop below ignores names it does
    // not know. If status is the table's first column, columns[STATUS] becomes 0.
    std::fill(std::begin(columns), std::end(columns), -1);
    for (int i = 0; i < select.column_count(); ++i) {
        const QByteArray name = select.column_name(i).toUtf8();
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            if (name == kColumnNames[c])
                columns[c] = i;
        }
    }
    const RowReader reader(select, columns);
    while (select.step()) {
        StoredJob job = read_row(reader);
        // Done before visit, which may move the job away, as load_all_jobs does. Rows with a
        // load_error are left out because their id may be null; they are addressed by stored_id
        // instead.
        if (const auto text = reader.raw(JOB_ID);
            !job.load_error && text && !is_written_uuid_text(*text))
            remember_stored_form(job.job_id, *text);
        visit(job);
    }
}

void QueueStorage::delete_job(const QUuid& job_id) {
    replace_rows({job_id}, {});
}

// Selects by status, so no id spellings are needed. Those remembered for deleted jobs stay behind
// and match no row later.
void QueueStorage::delete_completed_jobs() {
    check_owned();
    SqliteConnection db(_db_path);
    SqliteTransaction transaction(db);
    db.exec("DELETE FROM jobs WHERE status IN ('COMPLETED', 'FAILED', 'CANCELLED')");
    transaction.commit();
}

void QueueStorage::save_positions(const QList<QPair<QUuid, int>>& positions) {
    check_owned();
    const QHash<QUuid, QStringList> forms = stored_forms();
    SqliteConnection db(_db_path);
    SqliteTransaction transaction(db);
    // Rows already in place are left alone: renumbering a whole queue writes only those that move.
    SqliteStatement update = db.prepare(
        "UPDATE jobs SET queue_position = ?1 WHERE job_id = ?2 AND queue_position IS NOT ?1");
    // Swapping the last two jobs of a long queue thus writes two rows, even when all positions are
    // passed in. A job without a row changes nothing.
    for (const QPair<QUuid, int>& entry : positions) {
        const int position = entry.second;
        for_each_id_text(entry.first, forms, [&](const QString& text) {
            update.bind(1, position);
            update.bind(2, text);
            update.run();
            update.reset();
        });
    }
    transaction.commit();
}

std::optional<QString>
QueueStorage::set_aside_rows(const std::vector<std::optional<QString>>& stored_ids) {
    check_owned();
    const QString backup_path = unreadable_backup_path();
    // Copies the whole file before any row goes, so the rows deleted below can still be found in
    // the backup.
    copy_file_with_times(_db_path, backup_path);
    try {
        SqliteConnection db(_db_path);
        SqliteTransaction transaction(db);
        // IS rather than =: it also matches the NULL that a bound absent id stands for.
        SqliteStatement del = db.prepare("DELETE FROM jobs WHERE job_id IS ?");
        // Matches the id text exactly as stored, since these ids may not parse. One absent id
        // removes all rows whose id is NULL.
        for (const std::optional<QString>& id : stored_ids) {
            del.bind(1, id);
            del.run();
            del.reset();
        }
        transaction.commit();
    } catch (const SqliteError& e) {
        if (!is_damage(e))
            throw;
        throw QueueFileDamaged(e.message());
    }
    return backup_path;
}

} // namespace quillane
