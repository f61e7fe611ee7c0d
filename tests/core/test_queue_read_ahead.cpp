// The stored queue read ahead on a thread of its own: it ends as attaching the store on the
// spot would (jobs, order, what was set aside, the notice, the file's owner), and nothing asked
// of the queue while it reads is lost or put before the stored jobs.
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/settings/runtime_dirs.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace quillane;

namespace {

constexpr int STORED = 2000;

QString stored_output(int i) {
    return QStringLiteral("/out/%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
}

// STORED queued jobs, /out/0000.mp4 ... at positions 0, 1, ..., in one statement.
void fill_jobs(const QString& db_path) {
    QueueStorage storage(db_path);
    // (The printf patterns would confuse QString::arg.)
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(STORED - 1) +
        ") INSERT INTO jobs SELECT printf('%08x-0000-4000-8000-%012x', i, i), NULL, '[]', '[]', "
        "NULL, printf('/out/%04d.mp4', i), 'QUEUED', NULL, '2025-03-04T15:06:07', NULL, NULL, i, "
        "NULL FROM n";
    SqliteConnection(db_path).exec(sql.c_str());
}

void exec(const QString& db_path, const char* sql) {
    SqliteConnection(db_path).exec(sql);
}

void overwrite_middle_of(const QString& db_path) {
    QFile file(db_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(file.size() / 2 / 4096 * 4096));
    file.write(QByteArray(4096, '\x5a'));
}

MuxJob job_named(const QString& output) {
    MuxJob job;
    job.output_file = output;
    return job;
}

QStringList outputs(const std::vector<MuxJob>& jobs) {
    QStringList out;
    for (const MuxJob& job : jobs)
        out << job.output_file + QLatin1Char(' ') + job_status_name(job.status);
    return out;
}

// What the file holds, in stored order: what the next start loads.
QStringList stored_rows(const QString& db_path) {
    SqliteConnection db(db_path);
    SqliteStatement select = db.prepare(
        "SELECT output_file || ' ' || status || ' ' || queue_position FROM jobs ORDER BY "
        "queue_position");
    QStringList rows;
    while (select.step())
        rows << QString::fromUtf8(select.text(0)->data(), qsizetype(select.text(0)->size()));
    return rows;
}

} // namespace

class TestQueueReadAhead : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Read ahead as the window does: the default store, opened on the reading thread.
    QString ahead_path() const { return QueueStorage::default_path(); }
    // The same file attached on the spot.
    QString direct_path() const { return _dir.filePath(QStringLiteral("queue.db")); }

    static void remove_queue_files(const QString& db_path) {
        QDir folder = QFileInfo(db_path).dir();
        for (const QString& name : folder.entryList({QStringLiteral("queue.db*")}, QDir::Files))
            QVERIFY(folder.remove(name));
    }

private slots:
    void init() {
        QVERIFY(_dir.isValid());
        remove_queue_files(ahead_path());
        remove_queue_files(direct_path());
    }

    void ends_as_attaching_on_the_spot_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("sound, one job interrupted") << "sound";
        QTest::newRow("rows that cannot be read") << "unreadable rows";
        QTest::newRow("damaged part-way") << "damaged";
        QTest::newRow("no database at all") << "no database";
        QTest::newRow("owned by another window") << "owned";
    }
    void ends_as_attaching_on_the_spot() {
        QFETCH(QString, file);
        QDir().mkpath(CONFIG_DIR());
        for (const QString& path : {ahead_path(), direct_path()}) {
            if (file == "no database") {
                QFile junk(path);
                QVERIFY(junk.open(QIODevice::WriteOnly));
                junk.write(QByteArray(4096, 'x'));
                continue;
            }
            fill_jobs(path);
            if (file == "sound")
                exec(path, "UPDATE jobs SET status = 'PROCESSING' WHERE queue_position = 5");
            if (file == "unreadable rows")
                exec(path, "UPDATE jobs SET audio_tracks = '[{' WHERE queue_position % 500 = 7");
            if (file == "damaged")
                overwrite_middle_of(path);
        }
        std::unique_ptr<QueueStorage> owners[2];
        if (file == "owned") {
            owners[0] = std::make_unique<QueueStorage>(ahead_path());
            owners[1] = std::make_unique<QueueStorage>(direct_path());
        }

        QueueManager direct;
        const std::optional<QString> direct_notice =
            direct.enable_persistence(std::make_unique<QueueStorage>(direct_path()));
        QueueManager ahead;
        ahead.read_ahead();
        const std::optional<QString> notice = ahead.enable_persistence();

        QCOMPARE(notice.has_value(), direct_notice.has_value());
        if (notice)
            QCOMPARE(QString(*notice).replace(QDir::toNativeSeparators(CONFIG_DIR()),
                                              QDir::toNativeSeparators(_dir.path())),
                     *direct_notice);
        QCOMPARE(ahead.persistence_notice(), notice);
        QCOMPARE(outputs(ahead.get_all_jobs()), outputs(direct.get_all_jobs()));
        QCOMPARE(ahead.runs_jobs(), direct.runs_jobs());
        QCOMPARE(ahead.runs_jobs(), file != "owned");
        if (file == "owned")
            return;
        QVERIFY(!QueueStorage(ahead_path()).owns_file()); // the reading queue holds the file
        QCOMPARE(stored_rows(ahead_path()), stored_rows(direct_path()));
        QCOMPARE(QFile::exists(ahead_path() + ".unreadable.bak"),
                 QFile::exists(direct_path() + ".unreadable.bak"));
        if (file == "sound")
            QVERIFY(ahead.get_all_jobs()[5].status == JobStatus::FAILED);
    }

    // What the output page and the worker do once they are there: they wait for the read, and
    // their changes land after it, in the file too.
    void nothing_asked_while_it_reads_is_lost() {
        QDir().mkpath(CONFIG_DIR());
        fill_jobs(ahead_path());
        QueueManager queue;
        queue.read_ahead();
        const QUuid added = queue.add_job(job_named(QStringLiteral("/out/added.mp4")));
        // An edit: the edited job is added, then takes the place of the one it was made from.
        const std::vector<MuxJob> before = queue.get_all_jobs();
        QCOMPARE(int(before.size()), STORED + 1);
        MuxJob edited = before[7];
        edited.job_id = QUuid::createUuid();
        edited.output_file = QStringLiteral("/out/edited.mp4");
        queue.add_job(edited);
        QVERIFY(queue.replace_job(before[7].job_id, edited.job_id));
        queue.update_job_status(before[9].job_id, JobStatus::CANCELLED);
        QCOMPARE(queue.enable_persistence(), std::nullopt);

        QStringList expected;
        for (int i = 0; i < STORED; ++i)
            expected << (i == 7   ? QStringLiteral("/out/edited.mp4 QUEUED")
                         : i == 9 ? stored_output(i) + QStringLiteral(" CANCELLED")
                                  : stored_output(i) + QStringLiteral(" QUEUED"));
        expected << QStringLiteral("/out/added.mp4 QUEUED");
        QCOMPARE(outputs(queue.get_all_jobs()), expected);
        QCOMPARE(queue.get_all_jobs().back().job_id, added);

        // The next start finds the same queue.
        queue.disable_persistence();
        QueueManager next;
        QCOMPARE(next.enable_persistence(std::make_unique<QueueStorage>(ahead_path())),
                 std::nullopt);
        QCOMPARE(outputs(next.get_all_jobs()), expected);
    }

    // A read-ahead nobody took is void once its store is let go of: the next attach reads the
    // file as it is then, and reports what it finds then.
    void letting_go_of_the_file_voids_the_read_ahead() {
        QDir().mkpath(CONFIG_DIR());
        QFile junk(ahead_path());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a queue");
        junk.close();
        QueueManager queue;
        queue.read_ahead();
        queue.disable_persistence();
        QVERIFY(QueueStorage(ahead_path()).owns_file());
        // The read-ahead replaced the junk; this attach finds a sound, empty file.
        QCOMPARE(queue.enable_persistence(), std::nullopt);
        QVERIFY(queue.has_persistence());
        QVERIFY(QFile::exists(ahead_path() + ".unreadable.bak"));
    }
};

QTEST_GUILESS_MAIN(TestQueueReadAhead)
#include "test_queue_read_ahead.moc"
