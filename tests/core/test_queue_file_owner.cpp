// One queue owns the queue file at a time: a second queue on the same file (another Quillane
// window) neither changes the file nor runs jobs, and the lock of a Quillane that was killed
// is taken over at the next start.
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace quillane;

namespace {

const char* const kOwnerVariable = "QUILLANE_TEST_QUEUE_OWNER";

MuxJob job_named(const QString& out) {
    MuxJob job;
    job.output_file = out;
    return job;
}

// Every row of the file, so that any change shows.
QStringList rows(const QString& db_path) {
    SqliteConnection db(db_path);
    SqliteStatement select =
        db.prepare("SELECT output_file || ' ' || status || ' ' || queue_position FROM jobs "
                   "ORDER BY output_file");
    QStringList values;
    while (select.step())
        values << QString::fromUtf8(select.text(0)->data(), qsizetype(select.text(0)->size()));
    return values;
}

// The child: owns the queue, with one job running, until it is killed.
int run_owner(const QString& db_path) {
    QueueManager queue;
    queue.enable_persistence(std::make_unique<QueueStorage>(db_path));
    const QUuid id = queue.add_job(job_named(QStringLiteral("child.mp4")));
    queue.begin_processing(id);
    std::printf("owned\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

class TestQueueFileOwner : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString db_path() const { return _dir.filePath(QStringLiteral("queue.db")); }

private slots:
    void init() {
        QFile::remove(db_path());
        QFile::remove(db_path() + QStringLiteral(".lock"));
    }

    void second_queue_changes_nothing_and_runs_nothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("add") << "add";
        QTest::newRow("begin processing") << "begin processing";
        QTest::newRow("remove") << "remove";
        QTest::newRow("clear completed") << "clear completed";
        QTest::newRow("status change") << "status change";
        QTest::newRow("move") << "move";
    }
    void second_queue_changes_nothing_and_runs_nothing() {
        QFETCH(QString, operation);
        QueueManager first;
        QCOMPARE(first.enable_persistence(std::make_unique<QueueStorage>(db_path())),
                 std::nullopt);
        const QUuid waiting = first.add_job(job_named(QStringLiteral("waiting.mp4")));
        const QUuid done = first.add_job(job_named(QStringLiteral("done.mp4")));
        first.update_job_status(done, JobStatus::COMPLETED);
        const QStringList before = rows(db_path());

        QueueManager second;
        const std::optional<QString> notice =
            second.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(notice);
        QVERIFY2(notice->startsWith(QStringLiteral("The queue is in use by another Quillane "
                                                   "window (%1).")
                                        .arg(QDir::toNativeSeparators(db_path()))),
                 qPrintable(*notice));
        QCOMPARE(second.persistence_notice(), notice);
        QVERIFY(!second.runs_jobs());
        QVERIFY(!second.has_persistence());
        QVERIFY(second.get_all_jobs().empty()); // the file's jobs are the first queue's

        // Its own jobs live in memory, and are never handed out to run.
        const QUuid own = second.add_job(job_named(QStringLiteral("own.mp4")));
        if (operation == "begin processing") {
            QVERIFY(!second.begin_processing(own));
            QCOMPARE(second.get_job(own)->status, JobStatus::QUEUED);
        } else if (operation == "remove") {
            second.remove_job(waiting);
            QVERIFY(second.remove_if_not_processing(own));
        } else if (operation == "clear completed") {
            second.update_job_status(own, JobStatus::COMPLETED);
            second.clear_completed();
            QVERIFY(second.get_all_jobs().empty());
        } else if (operation == "status change") {
            second.update_job_status(own, JobStatus::FAILED, QStringLiteral("exit 1"));
            QVERIFY(second.retry_job(own));
        } else if (operation == "move") {
            second.add_job(job_named(QStringLiteral("own2.mp4")));
            QVERIFY(second.move_jobs({own}, 2));
        }
        QCOMPARE(rows(db_path()), before);

        // The owner goes on as before.
        QVERIFY(first.runs_jobs());
        QVERIFY(first.begin_processing(waiting));
        QCOMPARE(first.get_all_jobs().size(), 2u);
    }

    // Closed normally, the owner lets go: the next queue takes the file and its jobs.
    void file_is_free_once_its_owner_has_closed() {
        {
            QueueManager first;
            first.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            first.add_job(job_named(QStringLiteral("kept.mp4")));
        }
        QueueManager next;
        QCOMPARE(next.enable_persistence(std::make_unique<QueueStorage>(db_path())),
                 std::nullopt);
        QVERIFY(next.runs_jobs());
        QCOMPARE(next.get_all_jobs().size(), 1u);
    }

    // The owner is another process (another Quillane): alive it keeps the file; killed, its
    // lock is taken over, and the job it was running shows as interrupted.
    void owner_in_another_process_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("alive") << false;
        QTest::newRow("killed") << true;
    }
    void owner_in_another_process() {
        QFETCH(bool, killed);
        QProcess owner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOwnerVariable), db_path());
        owner.setProcessEnvironment(env);
        owner.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(owner.waitForStarted(30000));
        QByteArray output;
        while (!output.contains("owned\n") && owner.waitForReadyRead(30000))
            output += owner.readAllStandardOutput();
        QVERIFY2(output.contains("owned\n"), "the owner never came up");
        if (killed) {
            owner.kill();
            QVERIFY(owner.waitForFinished(30000));
            QVERIFY(QFile::exists(db_path() + QStringLiteral(".lock"))); // left behind
        }
        {
            QueueManager queue;
            const std::optional<QString> notice =
                queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            QCOMPARE(queue.runs_jobs(), killed);
            QCOMPARE(notice.has_value(), !killed);
            if (killed) {
                const std::vector<MuxJob> jobs = queue.get_all_jobs();
                QCOMPARE(jobs.size(), 1u);
                QCOMPARE(jobs[0].status, JobStatus::FAILED);
                QVERIFY(jobs[0].error_message->startsWith(QStringLiteral("Interrupted: ")));
            }
            QCOMPARE(rows(db_path()), QStringList{killed ? "child.mp4 FAILED 0"
                                                         : "child.mp4 PROCESSING 0"});
        }
        if (!killed) {
            owner.kill();
            QVERIFY(owner.waitForFinished(30000));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kOwnerVariable))
        return run_owner(qEnvironmentVariable(kOwnerVariable));
    TestQueueFileOwner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_queue_file_owner.moc"
