// One queue owns the queue file at a time: a second queue on the same file (another Quillane
// window) neither changes the file nor runs jobs, and the lock of a Quillane that was killed
// is taken over at the next start.
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace quillane;

namespace {

// Set only for the child process, where its value is the path of the queue file; main() looks for
// it to choose the role.
const char* const kOwnerVariable = "QUILLANE_TEST_QUEUE_OWNER";

// The output name is the only field set, which is enough to tell the jobs apart in rows().
MuxJob job_named(const QString& out) {
    MuxJob job;
    job.output_file = out;
    return job;
}

// Every row of the file, so that any change shows.
QStringList rows(const QString& db_path) {
    // Reads through a connection of its own, past any QueueManager, so the result is what the file
    // holds and not what a queue has in memory.
    SqliteConnection db(db_path);
    // One text per job, such as "child.mp4 PROCESSING 0". Sorting by output name makes two lists
    // comparable even if the rows are stored in another order.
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
    // Comes after begin_processing(), so a parent that has read this line can count on the lock
    // being held and the job being stored as running.
    std::printf("owned\n");
    // Output to a pipe is buffered, so without the flush the line would stay in this process and
    // the parent would wait in vain.
    std::fflush(stdout);
    // Does not return, so the queue's destructor does not run and the lock is held until the
    // process is killed.
    for (;;)
        QThread::sleep(1);
}

} // namespace

class TestQueueFileOwner : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString db_path() const { return _dir.filePath(QStringLiteral("queue.db")); }

private slots:
    // QTest calls this before each test and each data row. The lock file goes as well as the queue
    // file, since one left by an earlier row would change who owns the queue.
    void init() {
        QFile::remove(db_path());
        QFile::remove(db_path() + QStringLiteral(".lock"));
    }

    // The texts are matched by the if chain in the test. "add" has no branch because the test adds
    // a job in every row, and a new text without a branch would test no more than that.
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
        // No notice means that the first queue holds the lock.
        QCOMPARE(first.enable_persistence(std::make_unique<QueueStorage>(db_path())),
                 std::nullopt);
        const QUuid waiting = first.add_job(job_named(QStringLiteral("waiting.mp4")));
        const QUuid done = first.add_job(job_named(QStringLiteral("done.mp4")));
        first.update_job_status(done, JobStatus::COMPLETED);
        // Holds one waiting and one completed job, so that both a stray removal and a stray
        // clean-up would show.
        const QStringList before = rows(db_path());

        // Lives in the same process as the first queue, so the lock has to keep out a second
        // holder there too, not only other processes.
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
            // Refused although the job is the queue's own and waiting. It must also stay QUEUED,
            // or it would look as if it were running.
            QVERIFY(!second.begin_processing(own));
            QCOMPARE(second.get_job(own)->status, JobStatus::QUEUED);
        } else if (operation == "remove") {
            // This id belongs to the first queue. The second does not know the job, and the call
            // must not reach the row in the file.
            second.remove_job(waiting);
            QVERIFY(second.remove_if_not_processing(own));
        } else if (operation == "clear completed") {
            second.update_job_status(own, JobStatus::COMPLETED);
            // The file holds a completed job too, done.mp4. If the clean-up went through to the
            // file, that row would be missing in the comparison below.
            second.clear_completed();
            QVERIFY(second.get_all_jobs().empty());
        } else if (operation == "status change") {
            second.update_job_status(own, JobStatus::FAILED, QStringLiteral("exit 1"));
            QVERIFY(second.retry_job(own));
        } else if (operation == "move") {
            // A second job, so that there is something to move the first one past.
            second.add_job(job_named(QStringLiteral("own2.mp4")));
            QVERIFY(second.move_jobs({own}, 2));
        }
        // Checked for all operations: none may have added, removed or altered a row.
        QCOMPARE(rows(db_path()), before);

        // The owner goes on as before.
        QVERIFY(first.runs_jobs());
        // The owner can still start its job, so the second queue's attempt took nothing away from
        // it.
        QVERIFY(first.begin_processing(waiting));
        QCOMPARE(first.get_all_jobs().size(), 2u);
    }

    // Closed normally, the owner lets go: the next queue takes the file and its jobs.
    void file_is_free_once_its_owner_has_closed() {
        {
            // Destroyed at the end of this block, which is what releases the lock before the next
            // queue asks for it.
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
        // Added to a copy of this process's environment, so the child still finds its libraries
        // and settings.
        env.insert(QString::fromLatin1(kOwnerVariable), db_path());
        owner.setProcessEnvironment(env);
        // Starts this same program again. The variable alone makes it act as the owner instead of
        // running the tests.
        owner.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(owner.waitForStarted(30000));
        QByteArray output;
        // The line can arrive in pieces, so the output is collected until it is complete. The loop
        // also ends when nothing comes for 30 seconds or the child has ended, and the check after
        // it then reports the failure.
        while (!output.contains("owned\n") && owner.waitForReadyRead(30000))
            output += owner.readAllStandardOutput();
        QVERIFY2(output.contains("owned\n"), "the owner never came up");
        if (killed) {
            // Leaves the child no chance to clean up, unlike a normal close, so its lock file
            // stays behind.
            owner.kill();
            QVERIFY(owner.waitForFinished(30000));
            QVERIFY(QFile::exists(db_path() + QStringLiteral(".lock"))); // left behind
        }
        {
            QueueManager queue;
            const std::optional<QString> notice =
                queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            // The two outcomes mirror each other: a killed owner means the file is ours and there
            // is no notice, a live one means a notice and no jobs run.
            QCOMPARE(queue.runs_jobs(), killed);
            QCOMPARE(notice.has_value(), !killed);
            if (killed) {
                const std::vector<MuxJob> jobs = queue.get_all_jobs();
                QCOMPARE(jobs.size(), 1u);
                // The job was stored as PROCESSING, but the process that ran it is gone, so it is
                // turned into a failure with the reason given.
                QCOMPARE(jobs[0].status, JobStatus::FAILED);
                QVERIFY(jobs[0].error_message->startsWith(QStringLiteral("Interrupted: ")));
            }
            // The file must agree: FAILED is written back once the queue owns it, while under a
            // live owner the row stays as the child wrote it.
            QCOMPARE(rows(db_path()), QStringList{killed ? "child.mp4 FAILED 0"
                                                         : "child.mp4 PROCESSING 0"});
            if (!killed) {
                // A live owner on this computer keeps its lock, whatever the user says.
                QVERIFY(queue.can_take_over());
                // Here a returned text is the reason for the refusal, and no text would mean
                // success.
                const std::optional<QString> refused = queue.take_over_file();
                QVERIFY(refused && refused->startsWith(QStringLiteral(
                                       "The queue cannot be taken over: a process on this "
                                       "computer still holds its lock file")));
                // A refused attempt changes nothing: the queue still runs no jobs and the file is
                // as it was.
                QVERIFY(!queue.runs_jobs());
                QCOMPARE(rows(db_path()), QStringList{"child.mp4 PROCESSING 0"});
            }
        }
        if (!killed) {
            // The child sleeps in an endless loop, so it has to be killed here as well.
            owner.kill();
            QVERIFY(owner.waitForFinished(30000));
        }
    }

    // A window that crashed on another computer sharing the folder leaves a lock nothing here
    // can prove stale: the notice names the lock file and what it records, and once the user
    // says that window is gone the queue is taken over, with the jobs added meanwhile.
    void lock_left_on_another_host_is_named_and_taken_over() {
        {
            QueueManager earlier;
            // A real owner first, so that the file holds one stored job. The block then ends and
            // frees the lock, which makes room for the one written by hand below.
            earlier.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            earlier.add_job(job_named(QStringLiteral("stored.mp4")));
        }
        const QString lock_path = db_path() + QStringLiteral(".lock");
        {
            QFile lock(lock_path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // The lines hold the process id, the program and the host, as the notice checked below
            // repeats them. Process 4242 is said to run on another host, so looking for that id on
            // this computer would prove nothing. The file is closed at the end of the block,
            // before the queue reads it.
            lock.write("4242\nquillane\nfar-host\n0123456789abcdef0123456789abcdef\n\n");
        }
        QueueManager queue;
        const std::optional<QString> notice =
            queue.enable_persistence(std::make_unique<QueueStorage>(db_path()));
        QVERIFY(notice);
        QVERIFY2(notice->contains(QStringLiteral("Its lock file %1 names process 4242 (quillane) "
                                                 "on host far-host;")
                                      .arg(QDir::toNativeSeparators(lock_path))),
                 qPrintable(*notice));
        QVERIFY(!queue.runs_jobs());
        // Unlike the lock of a live process on this computer, this one can be given up on the
        // user's word.
        QVERIFY(queue.can_take_over());
        // The file is not ours yet, so this job waits in memory until the queue is taken over.
        queue.add_job(job_named(QStringLiteral("added.mp4")));

        // No text means that the queue was taken over.
        QCOMPARE(queue.take_over_file(), std::nullopt);
        QVERIFY(queue.runs_jobs());
        QVERIFY(!queue.can_take_over());
        QCOMPARE(queue.get_all_jobs().size(), 2u);
        // Stored jobs keep their place and the ones added meanwhile go behind them: stored.mp4 at
        // 0, added.mp4 at 1. rows() sorts by name, so it lists them the other way round.
        QCOMPARE(queue.get_all_jobs()[0].output_file, QStringLiteral("stored.mp4"));
        QCOMPARE(rows(db_path()), (QStringList{"added.mp4 QUEUED 1", "stored.mp4 QUEUED 0"}));
        qint64 pid = 0;
        QString host;
        QString app;
        // The lock file must now name this process, which shows that the old one was replaced and
        // not just ignored.
        QVERIFY(QLockFile(lock_path).getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

    // A folder where no lock can be made: the queue is shown, never written, and runs nothing.
    void unlockable_file_is_only_read() {
        {
            QueueManager earlier;
            earlier.enable_persistence(std::make_unique<QueueStorage>(db_path()));
            earlier.add_job(job_named(QStringLiteral("stored.mp4")));
        }
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("queue.db"));
        // Copies the queue file alone, so the folder holds no lock file.
        QVERIFY(QFile::copy(db_path(), path));
        // Without write permission no file can be created in the folder, and so no lock file. The
        // execute bit stays, as it is needed to open files inside.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Gives the write permission back however the test ends, also after a failed check or a
        // skip, since both return early. The guard is declared after parent and so runs before it,
        // which lets the temporary folder be deleted.
        const auto writable_again = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // root may write in spite of the permissions, so a lock could be made and the case would
        // not arise.
        if (QFileInfo(folder).isWritable())
            QSKIP("root writes into read-only folders");
        const QStringList before = rows(path);
        QueueManager queue;
        const std::optional<QString> notice =
            queue.enable_persistence(std::make_unique<QueueStorage>(path));
        QVERIFY(notice && notice->startsWith(QStringLiteral("The queue file %1 cannot be locked")
                                                 .arg(QDir::toNativeSeparators(path))));
        QVERIFY(!queue.runs_jobs());
        // No other window holds the file, so there is no lock to take over and the offer would be
        // pointless.
        QVERIFY(!queue.can_take_over());
        // The stored job is shown, unlike in a second window, where the list starts empty.
        QCOMPARE(queue.get_all_jobs().size(), 1u);
        const QUuid added = queue.add_job(job_named(QStringLiteral("added.mp4")));
        // The job is accepted into the list, but nothing runs without the lock.
        QVERIFY(!queue.begin_processing(added));
        QCOMPARE(rows(path), before);
        // The failed attempt to lock must leave nothing behind.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }
};

// Written out instead of using QTEST_GUILESS_MAIN, because the program has two roles: it runs the
// tests, and it is also the child that owns the queue.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to come before the tests, or the child would run them itself and start further children.
    if (qEnvironmentVariableIsSet(kOwnerVariable))
        return run_owner(qEnvironmentVariable(kOwnerVariable));
    TestQueueFileOwner test;
    // One of the steps QTEST_GUILESS_MAIN would otherwise take care of.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_queue_file_owner.moc"
