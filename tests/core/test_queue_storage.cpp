/*
 * Runs the stored queue against real SQLite files and checks both sides: what a store or a queue
 * reads back, and what the file itself holds. A test typically writes rows through one store, lets
 * it go, changes or damages the file through SQL or raw bytes, then attaches a new store to a
 * queue as a fresh start would. The helpers open the file on a connection of their own, so what
 * they see is what was committed. A store holds its file while it lives, so a test must destroy it
 * or call disable_persistence before another one is to take over.
 */
#include "core/logger.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/settings/runtime_dirs.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/uuid_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace quillane;

namespace {

// Runs a query on its own connection and returns the first column of every row (NULL as "NULL").
QStringList column(const QString& db_path, const char* sql) {
    // Reading past the store on a second connection means a value still held only in the store's
    // memory would not satisfy a check. The statement is declared after the connection, so it is
    // destroyed first.
    SqliteConnection db(db_path);
    SqliteStatement select = db.prepare(sql);
    QStringList values;
    while (select.step()) {
        const auto text = select.text(0);
        // The text comes with its length and is copied before the next step. A stored word NULL
        // would look the same as a real NULL here, so checks where that matters ask SQL with IS
        // NULL.
        values << (text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : "NULL");
    }
    return values;
}

// The connection lasts for this one call, so no handle of the helper stays open when the test next
// attaches a store.
void exec(const QString& db_path, const char* sql) {
    SqliteConnection db(db_path);
    db.exec(sql);
}

// Microseconds are kept apart because QTime resolves only milliseconds: at(8, 42) is 15:06:08 and
// 42 microseconds, stored as 2025-03-04T15:06:08.000042.
LocalDateTime at(int second, int microseconds = 0) {
    return LocalDateTime{QDate(2025, 3, 4), QTime(15, 6, second), microseconds};
}

// The creation time is fixed so that the stored text can be compared literally. Everything else
// keeps its default, which includes a QUEUED status and no video, chapters or tags.
MuxJob bare_job(const QString& output) {
    MuxJob job;
    job.output_file = output;
    job.created_at = at(7);
    return job;
}

// Fills the fields with unlike values, so that a round trip which drops or swaps one shows up: a
// negative and a positive delay, tracks with and without a language, and a track id that is set
// beside one that is not. The states hold pointers to Language entries, with nullptr for no
// language. Tags are left out, and the tags test relies on that.
MuxJob full_job() {
    MuxJob job = bare_job(QStringLiteral("/out/full.mp4"));
    const Language* eng = &Language::from_part3(QStringLiteral("eng"));
    const Language* jpn = &Language::from_part3(QStringLiteral("jpn"));
    job.video = VideoState{QStringLiteral("/in/v.mp4"), eng, QStringLiteral("Main"), -40};
    job.audio_tracks = {
        AudioState{QStringLiteral("/in/v.mp4"), eng, QStringLiteral("Stereo"), 0, true, 2},
        AudioState{QStringLiteral("/in/c.aac"), nullptr, QString(), 120, false, {}}};
    job.subtitle_tracks = {
        SubtitleState{QStringLiteral("/in/s.srt"), jpn, QStringLiteral("Signs"), false, true, {}}};
    // A chapter state that is present but has no list inside. It is stored as a JSON object with a
    // null, unlike a job without any chapter state, whose column is NULL.
    job.chapters = ChapterState{std::nullopt};
    job.status = JobStatus::FAILED;
    job.error_message = QStringLiteral("MP4Box exited with code 1");
    // One time with a fraction and one on the whole second, to cover both written forms.
    job.started_at = at(8, 42);
    job.completed_at = at(9);
    return job;
}

// 300 queued jobs, /out/<200 zeros><nnn>.mp4 at positions 0..299, written in one transaction;
// the long names spread the jobs table over a few dozen pages.
void fill_300_jobs(const QString& db_path) {
    // The store is opened only to create the tables; the rows go in through SQL. The recursion
    // counts 0 to 299, so job 10 gets the id 0000000a-0000-4000-8000-00000000000a and position 10.
    // The INSERT names no columns, so its values must follow the table's column order, with tags
    // last. A change to the table has to be repeated here.
    QueueStorage storage(db_path);
    exec(db_path,
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
         "INSERT INTO jobs SELECT printf('%08x-0000-4000-8000-%012x', i, i), NULL, '[]', '[]', "
         "NULL, printf('/out/%s%03d.mp4', hex(zeroblob(100)), i), 'QUEUED', NULL, "
         "'2025-03-04T15:06:07', NULL, NULL, i, NULL FROM n");
}

// Must build the same name as the SQL that fills the table: job 7 is 200 zeros followed by 007.
// The damage test compares the kept jobs with it by index.
QString job_output(int i) {
    return QStringLiteral("/out/%1%2.mp4")
        .arg(QString(200, QLatin1Char('0')))
        .arg(i, 3, 10, QLatin1Char('0'));
}

// The middle page of the named table or index, as SQLite's page statistics list them.
qint64 middle_page_of(const QString& db_path, const char* name) {
    // The dbstat table has a row for each page of a table or index, so SQLite must be built with
    // it. A page from the middle leaves part of the structure before the damage and part after it.
    SqliteConnection db(db_path);
    SqliteStatement pages = db.prepare("SELECT pageno FROM dbstat WHERE name = ? ORDER BY pageno");
    pages.bind(1, QString::fromLatin1(name));
    QList<qint64> found;
    while (pages.step())
        found << pages.integer(0);
    // With 31 pages this picks the sixteenth in page order. Zero means that nothing of that name
    // was found, as SQLite numbers its pages from 1.
    return found.isEmpty() ? 0 : found[found.size() / 2];
}

// Page numbers start at 1, so page 3 begins at byte 8192. The 4096 must match the page size of the
// file, or the write would straddle two pages. The whole page goes, its header included, so SQLite
// can't read it as part of a table or index. A failed QVERIFY returns from this helper only; the
// calling test is marked as failed but runs on.
void overwrite_page(const QString& db_path, qint64 page) {
    QFile file(db_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((page - 1) * 4096));
    file.write(QByteArray(4096, '\x5a'));
}

// A file that can't be opened gives the same empty array as an empty file, so a check for
// existence has to be made separately.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nothing here empties the log between tests, so a check should look for text that its own test
// alone brings about, such as a path in its temporary folder or a status made up for it.
QString log_text() {
    QFile file(LOG().log_file());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// QTest runs the private slots as tests, with init before each one, and a slot ending in _data
// supplies the rows for the slot of the same name. The queues and stores are locals of the tests,
// so they have let go of their files before init replaces the folder.
class TestQueueStorage : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> _temp; // a fresh folder for every test
    // Only joins the name to the folder; nothing is created, so a test can also ask for the path
    // of a backup that should not exist.
    QString path_in_dir(const QString& name) const { return _temp->filePath(name); }
    QString db_path() const { return path_in_dir(QStringLiteral("queue.db")); }
    // One row written through a store of its own, which lets go of the file at once.
    void store_row(const MuxJob& job, int position) const {
        // The temporary store ends with this statement. If it lived on, the queue attached next
        // would find the file held by another owner.
        QueueStorage(db_path()).save_job(job, position);
    }

private slots:
    // The new folder is made before the old one is dropped and deleted, so a backup left by one
    // test can't be found by the next.
    void init() {
        _temp = std::make_unique<QTemporaryDir>();
        QVERIFY(_temp->isValid());
    }

    // Neither a nor b exists yet, so opening the store has to create the folders, the file, the
    // version row and the indexes. None of that counts as something to report, hence no opening
    // notice.
    void fresh_file_in_missing_folder() {
        const QString path = path_in_dir(QStringLiteral("a/b/queue.db"));
        QueueStorage storage(path);
        QCOMPARE(storage.db_path(), path);
        QCOMPARE(column(path, "SELECT version FROM db_version"), QStringList{"1"});
        QCOMPARE(column(path, "SELECT COUNT(*) FROM jobs"), QStringList{"0"});
        // The name filter leaves out the index SQLite makes by itself for the text primary key,
        // whose name begins with sqlite_autoindex.
        QCOMPARE(column(path,
                        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                        "ORDER BY name"),
                 QStringList({"idx_queue_position", "idx_status"}));
        QVERIFY(storage.load_all_jobs().empty());
        QCOMPARE(storage.opening_notice(), std::nullopt);
    }

    // Without an argument the queue opens its store in the configuration folder, not in the folder
    // of this test, so init does not clear that file away.
    void default_store_is_queue_db_in_the_config_folder() {
        QueueManager queue;
        QCOMPARE(queue.enable_persistence(), std::nullopt);
        QVERIFY(queue.has_persistence());
        QVERIFY(QFile::exists(QDir(CONFIG_DIR()).filePath(QStringLiteral("queue.db"))));
    }

    void reopening_current_version_keeps_rows() {
        QueueStorage(db_path()).save_job(bare_job("a.mp4"), 0);
        // Opening a current file only reads it (no write, so no wait for the disk at start).
        const QDateTime long_ago(QDate(2001, 2, 3), QTime(4, 5, 6));
        {
            // The modification time is set far back, so that a write while opening would move it
            // to the present and fail the comparison below. The block closes the file before the
            // store opens it.
            QFile file(db_path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
        }
        {
            QueueStorage again(db_path());
            // Compared straight after opening and before anything else is asked of the store, so
            // the check is about opening alone.
            QCOMPARE(QFileInfo(db_path()).lastModified(), long_ago);
            QCOMPARE(again.load_all_jobs().size(), 1u);
            QCOMPARE(column(db_path(), "SELECT version FROM db_version"), QStringList{"1"});
        }

        // A second version row is not current: the rows are rewritten to the one row 1.
        exec(db_path(), "INSERT INTO db_version (version) VALUES (3)");
        QueueStorage(db_path()).load_all_jobs();
        QCOMPARE(column(db_path(), "SELECT version FROM db_version"), QStringList{"1"});
        QCOMPARE(column(db_path(), "SELECT COUNT(*) FROM jobs"), QStringList{"1"});
    }

    // The number found in the file goes into the backup's name, so version 2 gives queue.v2.bak.
    // The job must be in that copy, while the live file ends empty and at version 1.
    void other_version_is_backed_up_and_cleared() {
        QueueStorage(db_path()).save_job(bare_job("a.mp4"), 0);
        exec(db_path(), "UPDATE db_version SET version = 2");
        QueueStorage storage(db_path());
        const QString backup = path_in_dir(QStringLiteral("queue.v2.bak"));
        QVERIFY(QFile::exists(backup));
        QCOMPARE(column(backup, "SELECT output_file FROM jobs"), QStringList{"a.mp4"});
        QCOMPARE(column(db_path(), "SELECT COUNT(*) FROM jobs"), QStringList{"0"});
        QCOMPARE(column(db_path(), "SELECT version FROM db_version"), QStringList{"1"});
        const QString log = log_text();
        QVERIFY(log.contains("Queue database version mismatch (current: 2, expected: 1). Clearing "
                             "incompatible jobs."));
        QVERIFY(log.contains("Backed up old queue to " + backup));
    }

    void job_without_video_or_chapters() {
        QueueStorage storage(db_path());
        const MuxJob job = bare_job("bare.mp4");
        storage.save_job(job, 3);
        QCOMPARE(column(db_path(), "SELECT video_state FROM jobs"), QStringList{"NULL"});
        QCOMPARE(column(db_path(), "SELECT chapters FROM jobs"), QStringList{"NULL"});
        // In SQL, joining a NULL to a text gives NULL, so the result [][] shows that both columns
        // hold an empty list and that neither is NULL.
        QCOMPARE(column(db_path(), "SELECT audio_tracks || subtitle_tracks FROM jobs"),
                 QStringList{"[][]"});
        // The expression is 1 only if both columns are NULL; an empty text in either one would
        // make it 0.
        QCOMPARE(column(db_path(), "SELECT error_message IS NULL AND started_at IS NULL FROM jobs"),
                 QStringList{"1"});
        const auto rows = storage.load_all_jobs();
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows[0].position, 3);
        // Loading yields rows of id, position and stored data; this second step turns the data
        // into a job. The position stays with the row and is no part of the job.
        const MuxJob back = deserialize_job_data(rows[0].job_id, rows[0].data);
        QCOMPARE(back.job_id, job.job_id);
        QVERIFY(!back.video && !back.chapters);
        QVERIFY(back.audio_tracks.empty() && back.subtitle_tracks.empty());
        QCOMPARE(back.output_file, QStringLiteral("bare.mp4"));
    }

    // Pins the stored text as well as the round trip. The comparisons are literal, so a change in
    // key order, spacing or time format fails here even if reading back would still work.
    void full_job_round_trip_and_stored_form() {
        QueueStorage storage(db_path());
        const MuxJob job = full_job();
        storage.save_job(job, 0);
        QCOMPARE(column(db_path(), "SELECT job_id FROM jobs"), QStringList{job.id_text()});
        QCOMPARE(
            column(db_path(), "SELECT video_state FROM jobs"),
            QStringList{
                R"({"input_file": "/in/v.mp4", "language": "eng", "title": "Main", "delay_ms": -40})"});
        QCOMPARE(column(db_path(), "SELECT chapters FROM jobs"),
                 QStringList{R"({"chapters": null})"});
        QCOMPARE(column(db_path(), "SELECT started_at FROM jobs"),
                 QStringList{"2025-03-04T15:06:08.000042"});
        // Whole seconds are stored without a fraction.
        QCOMPARE(column(db_path(), "SELECT created_at || ' ' || completed_at FROM jobs"),
                 QStringList{"2025-03-04T15:06:07 2025-03-04T15:06:09"});

        const auto rows = storage.load_all_jobs();
        const MuxJob back = deserialize_job_data(rows[0].job_id, rows[0].data);
        // The states are compared through their JSON text, which covers every field that is
        // written, in one check.
        QCOMPARE(back.video->to_dict().dump(), job.video->to_dict().dump());
        QCOMPARE(back.audio_tracks.size(), 2u);
        QCOMPARE(back.audio_tracks[1].to_dict().dump(), job.audio_tracks[1].to_dict().dump());
        QCOMPARE(back.subtitle_tracks[0].to_dict().dump(), job.subtitle_tracks[0].to_dict().dump());
        // The outer value must be present and the inner one absent. Reading the stored null as no
        // chapter state at all would lose that difference.
        QVERIFY(back.chapters && !back.chapters->chapters);
        QCOMPARE(back.status, JobStatus::FAILED);
        QCOMPARE(back.error_message, job.error_message);
        QCOMPARE(back.created_at, job.created_at);
        QCOMPARE(back.started_at, job.started_at);
        QCOMPARE(back.completed_at, job.completed_at);
    }

    // Tags are an optional part of a row: a job without them (or with nothing in them) writes
    // NULL, and a job with them reads back equal.
    void tags_are_stored_only_when_there_are_some() {
        // The three jobs cover tags with content, tags that are set but empty, and no tags. They
        // are handed to save_jobs as pointers with positions, so they have to outlive the call.
        QueueStorage storage(db_path());
        MuxJob tagged = bare_job("tagged.mp4");
        tagged.tags = JobTags{.media_kind = MediaKind::TvEpisode,
                              .title = QString::fromUtf8("The Long: Night = Ønd"),
                              .show = "Show",
                              .season = 1,
                              .episode = 3,
                              .long_description = "Line one\nline two",
                              .cover_path = "/in/poster.jpg"};
        MuxJob empty = bare_job("empty.mp4");
        // Stored as NULL like a job without tags, so it comes back with no tags at all and not
        // with an empty set.
        empty.tags = JobTags{};
        const MuxJob untagged = full_job();
        storage.save_jobs({{&tagged, 0}, {&empty, 1}, {&untagged, 2}});
        QCOMPARE(column(db_path(), "SELECT tags IS NULL FROM jobs ORDER BY queue_position"),
                 (QStringList{"0", "1", "1"}));
        // Only the beginning of the JSON is pinned, up to episode_id, so the fields after it are
        // left to the round trip below. The Ø is written as an escape, which keeps the stored JSON
        // in ASCII.
        QVERIFY(column(db_path(), "SELECT tags FROM jobs WHERE queue_position = 0")[0].startsWith(
            R"({"media_kind": "tv_episode", "title": "The Long: Night = \u00d8nd", "show": "Show", )"
            R"("season": 1, "episode": 3, "episode_id": "")"));

        const auto rows = storage.load_all_jobs();
        QVERIFY(rows[0].data.tags && *rows[0].data.tags == *tagged.tags);
        QVERIFY(!rows[1].data.tags && !rows[2].data.tags);
        QVERIFY(deserialize_job_data(rows[0].job_id, rows[0].data).tags == tagged.tags);
    }

    // A file written before jobs had tags gets the column on opening and keeps its rows.
    void file_without_tags_column_gains_it() {
        {
            // Builds the older table by hand, with twelve columns and no tags. Its version is
            // already 1, so the missing column has to be noticed from the table itself; going by
            // the version number, the file would pass as current. The block closes this connection
            // before the store opens the file.
            SqliteConnection db(db_path());
            db.exec("CREATE TABLE db_version (version INTEGER PRIMARY KEY)");
            db.exec("INSERT INTO db_version VALUES (1)");
            db.exec("CREATE TABLE jobs (job_id TEXT PRIMARY KEY, video_state TEXT, audio_tracks "
                    "TEXT, subtitle_tracks TEXT, chapters TEXT, output_file TEXT NOT NULL, status "
                    "TEXT NOT NULL, error_message TEXT, created_at TEXT NOT NULL, started_at TEXT, "
                    "completed_at TEXT, queue_position INTEGER NOT NULL)");
            db.exec("CREATE INDEX idx_status ON jobs(status)");
            db.exec("CREATE INDEX idx_queue_position ON jobs(queue_position)");
            db.exec("INSERT INTO jobs VALUES ('0000000a-0000-4000-8000-00000000000b', NULL, '[]', "
                    "'[]', NULL, 'old.mp4', 'QUEUED', NULL, '2025-03-04T15:06:07', NULL, NULL, 0)");
        }
        QueueStorage storage(db_path());
        const auto rows = storage.load_all_jobs();
        QCOMPARE(rows.size(), 1u);
        QVERIFY(!rows[0].load_error);
        QVERIFY(!rows[0].data.tags);
        QCOMPARE(column(db_path(), "SELECT count(*) FROM pragma_table_info('jobs') WHERE name = "
                                   "'tags'"),
                 QStringList{"1"});
        // Having the column is not enough: a job with tags must also be written to the upgraded
        // table and read back. It is saved at position 1 and so loads second, after the old row.
        MuxJob tagged = bare_job("new.mp4");
        tagged.tags = JobTags{.title = "New"};
        storage.save_job(tagged, 1);
        QCOMPARE(storage.load_all_jobs()[1].data.tags->title, QStringLiteral("New"));
    }

    void non_ascii_text_is_escaped_and_read_back() {
        QueueStorage storage(db_path());
        MuxJob job = bare_job(QString::fromUtf8("/out/Café.mp4"));
        const QString title = QString::fromUtf8("Café 日本 😀 \"q\"");
        job.audio_tracks = {AudioState{QStringLiteral("a.aac"), nullptr, title}};
        storage.save_job(job, 0);
        QCOMPARE(column(db_path(), "SELECT audio_tracks FROM jobs"),
                 QStringList{"[{\"input_file\": \"a.aac\", \"language\": null, \"title\": "
                             "\"Caf\\u00e9 \\u65e5\\u672c \\ud83d\\ude00 \\\"q\\\"\", "
                             "\"delay_ms\": 0, \"default\": false, \"track_id\": null}]"});
        const auto rows = storage.load_all_jobs();
        const MuxJob back = deserialize_job_data(rows[0].job_id, rows[0].data);
        QCOMPARE(back.audio_tracks[0].title, title);
        QCOMPARE(back.output_file, job.output_file);
    }

    // A job stored as PROCESSING was cut off when Quillane ended (crash, kill, logout): the
    // next start shows it FAILED, saying so, and stores that; Retry puts it back. It is not
    // run again unasked, since MP4Box may have left half an output file behind.
    void stored_status_after_load_data() {
        // An empty message stands for a job that has no error message. Only the PROCESSING row is
        // to change on loading; the others keep their status.
        QTest::addColumn<JobStatus>("stored");
        QTest::addColumn<JobStatus>("loaded");
        QTest::addColumn<QString>("message");
        QTest::newRow("queued") << JobStatus::QUEUED << JobStatus::QUEUED << "";
        QTest::newRow("processing: interrupted")
            << JobStatus::PROCESSING << JobStatus::FAILED
            << "Interrupted: Quillane ended while this job was running. Its output file may be "
               "incomplete.";
        QTest::newRow("completed") << JobStatus::COMPLETED << JobStatus::COMPLETED << "";
        QTest::newRow("failed") << JobStatus::FAILED << JobStatus::FAILED << "exit 1";
        QTest::newRow("cancelled") << JobStatus::CANCELLED << JobStatus::CANCELLED << "";
    }
    void stored_status_after_load() {
        QFETCH(JobStatus, stored);
        QFETCH(JobStatus, loaded);
        QFETCH(QString, message);
        MuxJob job = bare_job("p.mp4");
        job.status = stored;
        // Progress is given a value to show that it is not carried over: the loaded job must
        // report 0. The start time, in contrast, must survive.
        job.progress = 42.0;
        job.started_at = at(8);
        if (stored == JobStatus::FAILED)
            job.error_message = QStringLiteral("exit 1");
        QueueStorage(db_path()).save_job(job, 0);
        // A second job behind the first shows that changing an interrupted job disturbs neither
        // its neighbour nor the order.
        QueueStorage(db_path()).save_job(bare_job("next.mp4"), 1);
        // The first pass turns PROCESSING into FAILED and writes that back; the second pass reads
        // what was written and must show the same status and message. The queue is destroyed at
        // the end of each pass, which frees the file for the next one. Neither start may give a
        // notice, since no row was unreadable.
        for (int start = 0; start < 2; ++start) {
            QueueManager queue;
            QCOMPARE(queue.enable_persistence(std::make_unique<QueueStorage>(db_path())),
                     std::nullopt);
            const auto back = queue.get_job(job.job_id);
            QVERIFY(back);
            QCOMPARE(back->status, loaded);
            QCOMPARE(back->error_message.value_or(QString()), message);
            QCOMPARE(back->progress, 0.0);
            QCOMPARE(back->started_at, job.started_at);
            QCOMPARE(queue.get_all_jobs().back().output_file, QStringLiteral("next.mp4"));
            // Written back, so the file says what the window shows.
            QCOMPARE(column(db_path(), "SELECT status FROM jobs WHERE output_file = 'p.mp4'"),
                     QStringList{job_status_name(loaded)});
        }
        // Only the interrupted job goes on to the retry; for the other rows the test ends here.
        if (stored != JobStatus::PROCESSING)
            return;
        QueueManager queue;
        queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(queue.retry_job(job.job_id));
        QCOMPARE(queue.get_job(job.job_id)->status, JobStatus::QUEUED);
    }

    void saving_twice_keeps_one_row_and_deletes_work() {
        QueueStorage storage(db_path());
        MuxJob job = bare_job("one.mp4");
        storage.save_job(job, 0);
        job.status = JobStatus::COMPLETED;
        // The same job id with a new status and position must update the row in place, giving
        // COMPLETED 4 as the only row.
        storage.save_job(job, 4);
        QCOMPARE(column(db_path(), "SELECT status || ' ' || queue_position FROM jobs"),
                 QStringList{"COMPLETED 4"});

        const MuxJob queued = bare_job("queued.mp4");
        storage.save_job(queued, 1);
        MuxJob cancelled = bare_job("cancelled.mp4");
        cancelled.status = JobStatus::CANCELLED;
        storage.save_job(cancelled, 2);
        // Cancelled jobs go along with completed ones, so of the three rows only the queued job is
        // left.
        storage.delete_completed_jobs();
        QCOMPARE(column(db_path(), "SELECT output_file FROM jobs"), QStringList{"queued.mp4"});
        storage.delete_job(queued.job_id);
        storage.delete_job(queued.job_id); // no row: no error
        QCOMPARE(column(db_path(), "SELECT COUNT(*) FROM jobs"), QStringList{"0"});
    }

    // Saved as positions 2, 0, 1, so loading in the order of insertion would give c, a, b and
    // fail.
    void rows_load_in_position_order() {
        store_row(bare_job("c.mp4"), 2);
        store_row(bare_job("a.mp4"), 0);
        store_row(bare_job("b.mp4"), 1);
        QueueManager queue;
        queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QStringList outputs;
        for (const MuxJob& j : queue.get_all_jobs())
            outputs << j.output_file;
        QCOMPARE(outputs, QStringList({"a.mp4", "b.mp4", "c.mp4"}));
    }

    // Three rows fail for different reasons: JSON that breaks off, valid JSON with an unknown
    // language code, and an unknown status. The readable row must stay in the live file, and one
    // copy of the whole file serves for all three.
    void unreadable_rows_are_set_aside() {
        store_row(bare_job("good.mp4"), 0);
        store_row(bare_job("bad-json.mp4"), 1);
        store_row(bare_job("bad-language.mp4"), 2);
        store_row(bare_job("bad-status.mp4"), 3);
        exec(db_path(), "UPDATE jobs SET audio_tracks = '[{' WHERE output_file = 'bad-json.mp4'");
        exec(db_path(),
             "UPDATE jobs SET video_state = '{\"input_file\": \"v\", \"language\": \"zzz\", "
             "\"title\": \"\", \"delay_ms\": 0}' WHERE output_file = 'bad-language.mp4'");
        exec(db_path(), "UPDATE jobs SET status = 'PAUSED' WHERE output_file = 'bad-status.mp4'");

        QueueManager queue;
        const auto notice = queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QCOMPARE(queue.get_all_jobs().size(), 1u);
        QCOMPARE(queue.get_all_jobs()[0].output_file, QStringLiteral("good.mp4"));
        const QString backup = db_path() + ".unreadable.bak";
        QVERIFY(notice);
        QVERIFY2(notice->startsWith("3 saved jobs could not be read") && notice->contains(backup),
                 qPrintable(*notice));
        QCOMPARE(queue.persistence_notice(), notice);
        // The live file keeps the good row; the copy keeps them all.
        QCOMPARE(column(db_path(), "SELECT output_file FROM jobs"), QStringList{"good.mp4"});
        QCOMPARE(column(backup, "SELECT COUNT(*) FROM jobs"), QStringList{"4"});
        QVERIFY(log_text().contains("Unknown stored job status 'PAUSED'"));

        // The first queue is still in scope, so without this call it would keep holding the file
        // while the next lines write to it.
        queue.disable_persistence(); // lets go of the file
        // A second time the next free name is taken.
        store_row(bare_job("bad-again.mp4"), 1);
        // This time the row is spoiled by a creation time that can't be parsed, which must count
        // as unreadable too.
        exec(db_path(),
             "UPDATE jobs SET created_at = 'yesterday' WHERE output_file = 'bad-again.mp4'");
        QueueManager second;
        const auto again = second.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(again && again->startsWith("1 saved job could not be read"));
        // The first backup keeps its name and the new copy gets the suffix .1, so an earlier copy
        // is not overwritten.
        QVERIFY(QFile::exists(backup + ".1"));
        QCOMPARE(second.get_all_jobs().size(), 1u);
    }

    // The file has no SQLite header at all, so no row can be saved from it. It must be kept byte
    // for byte under the backup name, and a fresh database must take its place.
    void file_that_is_no_database_is_replaced() {
        QFile junk(db_path());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QueueManager queue;
        const auto notice = queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(notice && notice->contains(db_path() + ".unreadable.bak"));
        QFile kept(db_path() + ".unreadable.bak");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(4096, 'x'));
        QVERIFY(queue.get_all_jobs().empty());
        // Adding a job after the replacement shows that the queue is really attached to the fresh
        // file and not merely running in memory.
        queue.add_job(bare_job("new.mp4"));
        QCOMPARE(column(db_path(), "SELECT output_file FROM jobs"), QStringList{"new.mp4"});
    }

    // A disk or sync fault in a queue of 300 jobs: whatever the load meets, the queue comes up
    // with the jobs read before the damage, in order, stored again in a fresh file; the damaged
    // file is kept whole and the notice says how many jobs were kept and where the file went.
    void damaged_file_keeps_what_was_read_data() {
        // How many jobs come before the damage depends on how SQLite laid out the pages, so the
        // rows give bounds, not exact counts. At most 298 of 300 makes sure that the damage really
        // cost some jobs. With the table page hit, at least one job must survive. SQLite takes a
        // file of zero length for a new, empty database, so in that row nothing is set aside and
        // nothing is reported.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("min_kept");
        QTest::addColumn<int>("max_kept");
        QTest::addColumn<bool>("set_aside");
        QTest::newRow("page in the middle of the jobs table") << "table page" << 1 << 298 << true;
        QTest::newRow("page of the position index") << "index page" << 0 << 298 << true;
        QTest::newRow("file truncated to half") << "truncated" << 0 << 298 << true;
        QTest::newRow("zero-length file") << "zero length" << 0 << 0 << false;
    }
    void damaged_file_keeps_what_was_read() {
        QFETCH(QString, damage);
        QFETCH(int, min_kept);
        QFETCH(int, max_kept);
        QFETCH(bool, set_aside);
        fill_300_jobs(db_path());
        if (damage == "table page") {
            overwrite_page(db_path(), middle_page_of(db_path(), "jobs"));
        } else if (damage == "index page") {
            overwrite_page(db_path(), middle_page_of(db_path(), "idx_queue_position"));
        } else {
            // The file is resized by name, without opening it: to half its length, or to nothing
            // for the last row.
            QFile file(db_path());
            QVERIFY(file.resize(damage == "truncated" ? file.size() / 2 : 0));
        }
        // Taken before a store touches the file, so the backup can later be compared with the
        // damaged state byte for byte.
        const QByteArray damaged = file_bytes(db_path());

        QueueManager queue;
        const auto notice = queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        const std::vector<MuxJob> jobs = queue.get_all_jobs();
        const int kept = int(jobs.size());
        QVERIFY2(kept >= min_kept && kept <= max_kept, qPrintable(QString::number(kept)));
        // The kept jobs must be the first ones without a gap: if 120 were kept, they are jobs 0 to
        // 119. Skipping the damage and going on behind it would fail here.
        for (int i = 0; i < kept; ++i)
            QCOMPARE(jobs[i].output_file, job_output(i));
        const QString backup = db_path() + ".unreadable.bak";
        QCOMPARE(QFile::exists(backup), set_aside);
        if (!set_aside) {
            QCOMPARE(notice, std::nullopt);
            return;
        }
        QVERIFY(notice);
        // The notice has a wording of its own when nothing was kept, so the expected text depends
        // on the count found above.
        const QString kept_text = kept == 0 ? QStringLiteral("none of its jobs could be kept")
                                            : QStringLiteral("%1 saved jobs read before the "
                                                             "damage were kept")
                                                  .arg(kept);
        QVERIFY2(notice->contains(kept_text) && notice->contains(QDir::toNativeSeparators(backup)),
                 qPrintable(*notice));
        QCOMPARE(file_bytes(backup), damaged);
        // The fresh file is sound and holds the kept jobs; the next start shows them quietly.
        QCOMPARE(column(db_path(), "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(column(db_path(), "SELECT COUNT(*) FROM jobs"),
                 QStringList{QString::number(kept)});
        queue.disable_persistence(); // lets go of the file
        QueueManager next;
        // The second start must give no notice and make no second backup; otherwise the user would
        // be told of the same damage at each start.
        QCOMPARE(next.enable_persistence(std::make_unique<QueueStorage>(db_path())), std::nullopt);
        QCOMPARE(int(next.get_all_jobs().size()), kept);
        QVERIFY(!QFile::exists(backup + ".1"));
    }

    // The written form is read by hand; every text gives the id Qt gives it.
    void stored_ids_read_as_qt_reads_them_data() {
        // There is no column for the expected id, because the test asks Qt for it. Several of the
        // odd texts are 36 bytes long like the written form, so a check of the length alone can't
        // tell them apart. The non-ASCII one has 35 characters, but its last letter takes two
        // bytes in UTF-8.
        QTest::addColumn<QString>("text");
        QTest::newRow("written form") << "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff";
        QTest::newRow("capitals") << "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0FF";
        QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000";
        QTest::newRow("braces") << "{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff}";
        QTest::newRow("no dashes") << "0f1e2d3c4b5a49788695a4b3c2d1e0ff";
        QTest::newRow("dash moved") << "0f1e2d3-c4b5a-4978-8695-a4b3c2d1e0ff";
        QTest::newRow("no hex digit first") << "gf1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff";
        QTest::newRow("no hex digit last") << "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f ";
        QTest::newRow("non-ASCII") << QString::fromUtf8("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0é");
        QTest::newRow("one more") << "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff0";
        QTest::newRow("empty") << "";
    }
    void stored_ids_read_as_qt_reads_them() {
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        // The reader gets a view of the UTF-8 bytes, which must stay alive during the call, while
        // Qt parses the original string. A text that Qt rejects gives the null id, and the same is
        // required here.
        QCOMPARE(uuid_from_text(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
                 QUuid::fromString(text));
    }

    // Rows whose id is not in canonical form, or NULL, are set aside like any other: once.
    void unreadable_rows_go_whatever_their_id() {
        store_row(bare_job("good.mp4"), 0);
        // Copies the good row with some columns replaced. The id in braces and capitals is
        // readable as such; the unknown status is what makes the row unreadable.
        exec(db_path(), "INSERT INTO jobs SELECT '{0000000A-0000-4000-8000-00000000000B}', "
                        "video_state, audio_tracks, subtitle_tracks, chapters, 'braces.mp4', "
                        "'PAUSED', NULL, created_at, NULL, NULL, 1, tags FROM jobs");
        // SQLite allows NULL in a text primary key, so such a row can exist. The WHERE is needed
        // because the table now has two rows to copy from.
        exec(db_path(), "INSERT INTO jobs SELECT NULL, video_state, audio_tracks, "
                        "subtitle_tracks, chapters, 'null-id.mp4', 'QUEUED', NULL, created_at, "
                        "NULL, NULL, 2, tags FROM jobs WHERE output_file = 'good.mp4'");
        QueueManager queue;
        const auto notice = queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(notice && notice->startsWith("2 saved jobs could not be read"));
        QCOMPARE(column(db_path(), "SELECT output_file FROM jobs"), QStringList{"good.mp4"});
        queue.disable_persistence(); // lets go of the file
        QueueManager again;
        // A quiet second start shows that both rows were really deleted. A delete that looked for
        // the id in its written form would miss them, and they would be reported again.
        QCOMPARE(again.enable_persistence(std::make_unique<QueueStorage>(db_path())), std::nullopt);
        QVERIFY(!QFile::exists(db_path() + ".unreadable.bak.1"));
    }

    // A row whose id was stored in another text than the one written (braces, capitals) is
    // the same job: every later write and delete reaches that row, so no twin appears and a
    // removed job does not come back.
    void stored_id_forms_keep_one_row_data() {
        // Each of the four id forms is combined with each of the four operations, which makes 16
        // rows.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("after"); // its status after reopening, or "gone"
        const QString id = QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff");
        const QList<std::pair<const char*, QString>> forms{
            {"written", id},
            {"braces", "{" + id + "}"},
            {"capitals", id.toUpper()},
            {"braces and capitals", "{" + id.toUpper() + "}"}};
        for (const auto& entry : forms) {
            // Not a structured binding: clang 14 cannot capture one in a lambda.
            const auto row = [&entry](const char* operation, const char* after) {
                QTest::addRow("%s, %s", entry.first, operation)
                    << entry.second << operation << after;
            };
            row("status", "COMPLETED");
            row("remove", "gone");
            row("clear completed", "gone");
            row("move", "QUEUED");
        }
    }
    void stored_id_forms_keep_one_row() {
        QFETCH(QString, form);
        QFETCH(QString, operation);
        QFETCH(QString, after);
        const QUuid id(QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff"));
        {
            QueueStorage storage(db_path());
            MuxJob job = bare_job("a.mp4");
            job.job_id = id;
            // Clearing only touches finished jobs, so for this operation the job has to be stored
            // as completed from the start.
            if (operation == "clear completed")
                job.status = JobStatus::COMPLETED;
            storage.save_job(job, 0);
            storage.save_job(bare_job("b.mp4"), 1);
        }
        {
            SqliteConnection db(db_path());
            // The store writes ids in one form only, so the other forms have to be put in by SQL.
            // The connection is closed at the end of the block, before a queue attaches.
            SqliteStatement rename = db.prepare("UPDATE jobs SET job_id = ? WHERE job_id = ?");
            rename.bind(1, form);
            rename.bind(2, id.toString(QUuid::WithoutBraces));
            rename.run();
        }
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            // Whatever the stored text looks like, the loaded job must carry the same id, since
            // the operations below address it by that id.
            QCOMPARE(queue.get_all_jobs().front().job_id, id);
            if (operation == "status")
                queue.update_job_status(id, JobStatus::COMPLETED);
            else if (operation == "remove")
                queue.remove_job(id);
            else if (operation == "clear completed")
                queue.clear_completed();
            else
                QVERIFY(queue.move_jobs({id}, 2));
        }
        // Trimming the braces and lowering the case brings the four forms to one text. A twin
        // written under another form is therefore counted too, and the row count below would be 2.
        const QStringList rows =
            column(db_path(), "SELECT status FROM jobs WHERE lower(trim(job_id, '{}')) = "
                              "'0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff'");
        QCOMPARE(rows.size(), after == "gone" ? 0 : 1);
        // The queue above has gone out of scope, so this one loads from the file and shows what
        // the next start would.
        QueueManager reopened;
        reopened.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        const auto job = reopened.get_job(id);
        QCOMPARE(job ? QString(job_status_name(job->status)) : QStringLiteral("gone"), after);
        QStringList order;
        for (const MuxJob& j : reopened.get_all_jobs())
            order << j.output_file;
        // Moving a.mp4 to index 2, one past the last of the two jobs, puts it behind b.mp4; the
        // other operations leave the order alone.
        const QStringList expected = after == "gone"       ? QStringList{"b.mp4"}
                                     : operation == "move" ? QStringList{"b.mp4", "a.mp4"}
                                                           : QStringList{"a.mp4", "b.mp4"};
        QCOMPARE(order, expected);
    }

    void two_threads_save_at_once() {
        // One store is shared by both threads, so it has to cope with calls that overlap. Each
        // thread saves 40 jobs with ids of their own, which gives 80 rows. Their positions repeat
        // from 0 to 39, so a position need not be unique in the table.
        QueueStorage storage(db_path());
        std::atomic<int> failures = 0;
        auto save_many = [&](const QString& prefix) {
            for (int i = 0; i < 40; ++i) {
                // An exception that left the thread's function would end the whole program, so it
                // is counted here and checked on the test's own thread after both joins.
                try {
                    storage.save_job(bare_job(prefix + QString::number(i)), i);
                } catch (...) {
                    ++failures;
                }
            }
        };
        std::thread a(save_many, QStringLiteral("a"));
        std::thread b(save_many, QStringLiteral("b"));
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(column(db_path(), "SELECT COUNT(*) FROM jobs"), QStringList{"80"});
    }

    void failed_operation_rolls_back() {
        QueueStorage storage(db_path());
        SqliteConnection db(db_path());
        try {
            // The guard undoes the transaction when it is destroyed without a commit. The second
            // statement throws because its table does not exist, so commit is not reached and the
            // guard is gone before the handler runs.
            SqliteTransaction transaction(db);
            db.exec("DELETE FROM db_version");
            db.exec("INSERT INTO no_such_table VALUES (1)");
            transaction.commit();
            QFAIL("no error");
        } catch (const SqliteError&) {
        }
        // The DELETE had already succeeded inside the transaction, so finding the version row
        // again proves that it was rolled back.
        QCOMPARE(column(db_path(), "SELECT version FROM db_version"), QStringList{"1"});
    }
};

// The tests need no windows, so the main function comes without a GUI application. The moc output
// is included after it because the test class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestQueueStorage)
#include "test_queue_storage.moc"
