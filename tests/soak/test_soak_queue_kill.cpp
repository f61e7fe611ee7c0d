// The queue file survives its writer being killed at any moment. A child process (this program
// again) adds jobs, changes statuses and clears finished jobs through QueueManager and the real
// store until it is SIGKILLed at a random moment; then the file must pass SQLite's integrity
// check, hold every job whose add_job had returned (unless it was being cleared), carry only
// valid statuses, and load again without any notice.
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"
#include "soak/soak_size.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace quillane;

namespace {

// Selects the role in main: when it is set, the program is the child, and its value is the path of
// the queue file.
const char* const kChildVariable = "QUILLANE_SOAK_KILL_CHILD";

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // in the pipe before the next change starts
}

// The child: changes the queue for ever, saying what it has done once each change returned.
int run_child(const QString& db_path) {
    QueueManager queue;
    queue.enable_persistence(std::make_unique<QueueStorage>(db_path));
    // Seeded from the process id, so every round's child makes different changes; the seed the
    // parent logs repeats only the kill delays, not these actions.
    QRandomGenerator random{quint32(QCoreApplication::applicationPid())};
    say("ready");
    const JobStatus statuses[] = {JobStatus::QUEUED, JobStatus::PROCESSING, JobStatus::COMPLETED,
                                  JobStatus::FAILED, JobStatus::CANCELLED};
    for (int n = 0;; ++n) {
        const int action = random.bounded(10);
        const std::vector<MuxJob> jobs = queue.get_all_jobs();
        // Of the ten values, 0 to 4 add, 5 to 8 change a status and 9 clears. An empty queue
        // always adds, so the pick below never asks for a number below 0.
        if (action < 5 || jobs.empty()) {
            MuxJob job;
            job.output_file = QStringLiteral("/out/%1-%2.mp4").arg(random.generate()).arg(n);
            const QUuid id = queue.add_job(job);
            // Said only after add_job returned. A kill between the two leaves a stored job the
            // parent never hears of, which passes, since the parent only looks for announced ids.
            say("added " + id.toByteArray(QUuid::WithoutBraces));
        } else if (action < 9) {
            const MuxJob& job = jobs[random.bounded(int(jobs.size()))];
            queue.update_job_status(job.job_id, statuses[random.bounded(5)],
                                    QStringLiteral("status %1").arg(n));
        } else {
            // Announced before the delete, the reverse of adding: a kill right after the delete
            // would otherwise make a cleared job look lost.
            for (const MuxJob& job : jobs)
                if (is_finished_status(job.status))
                    say("clearing " + job.job_id.toByteArray(QUuid::WithoutBraces));
            queue.clear_completed();
        }
    }
}

QStringList column(const QString& db_path, const char* sql) {
    SqliteConnection db(db_path);
    SqliteStatement select = db.prepare(sql);
    QStringList values;
    while (select.step()) {
        const auto text = select.text(0);
        // An SQL NULL becomes the text "NULL", which is no valid status and so fails that check.
        values << (text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : "NULL");
    }
    return values;
}

} // namespace

class TestSoakQueueKill : public QObject {
    Q_OBJECT
public:
    // Stays empty when a check returns early from the test, which is how main tells failure from
    // success.
    QString counts;

private slots:
    void killed_writer_leaves_a_sound_queue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db_path = dir.filePath(QStringLiteral("queue.db"));
        const int rounds = soak_count();
        const quint32 seed = soak_seed();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        const QStringList valid{"QUEUED", "PROCESSING", "COMPLETED", "FAILED", "CANCELLED"};
        // Both sets outlive the rounds because the queue file does: a job added in round 1 must
        // still be there after every later kill, unless a clear was announced for it.
        QSet<QString> added;
        QSet<QString> clearing;
        qint64 jobs_checked = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildVariable), db_path);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted(30000));
            QByteArray output;
            // Output read here may already hold "added" lines behind "ready", so it is kept and
            // parsed with the rest after the kill.
            while (!output.contains("ready\n") && child.waitForReadyRead(30000))
                output += child.readAllStandardOutput();
            QVERIFY2(output.contains("ready\n"), "the child never came up");
            // A few changes, each a synchronous write: the kill lands between or inside them.
            const int run_ms = random.bounded(250);
            QElapsedTimer running;
            running.start();
            // waitForReadyRead returns as soon as output arrives, hence the loop. It also empties
            // the pipe, so the child does not block on a full one instead of writing to the queue.
            while (running.elapsed() < run_ms)
                child.waitForReadyRead(int(run_ms - running.elapsed()));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // What the child flushed before it died is still in the pipe and counts as announced.
            output += child.readAllStandardOutput();
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("added "))
                    added.insert(QString::fromLatin1(line.mid(6)));
                else if (line.startsWith("clearing "))
                    clearing.insert(QString::fromLatin1(line.mid(9)));
            }

            QCOMPARE(column(db_path, "PRAGMA integrity_check"), QStringList{"ok"});
            const QStringList ids = column(db_path, "SELECT job_id FROM jobs");
            const QSet<QString> stored(ids.begin(), ids.end());
            // The set drops repeats, so a smaller set means a job id is stored twice.
            QCOMPARE(stored.size(), ids.size());
            for (const QString& id : added) {
                if (clearing.contains(id))
                    continue;
                QVERIFY2(stored.contains(id), qPrintable(id + " was added but is gone"));
                // Counts checks, not distinct jobs: a job that is still there after three rounds
                // adds 3.
                ++jobs_checked;
            }
            for (const QString& status : column(db_path, "SELECT status FROM jobs"))
                QVERIFY2(valid.contains(status), qPrintable(status));
            QueueManager fresh;
            QCOMPARE(fresh.enable_persistence(std::make_unique<QueueStorage>(db_path)),
                     std::nullopt);
            // Every row must come back as a job; none may be dropped while loading.
            QCOMPARE(qsizetype(fresh.get_all_jobs().size()), ids.size());
        }
        counts =
            QStringLiteral("soak queue kill: kills survived %1, jobs checked %2, jobs added %3")
                .arg(rounds)
                .arg(jobs_checked)
                .arg(added.size());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before the test is run, or each child would run the test itself and start children
    // of its own.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return run_child(qEnvironmentVariable(kChildVariable));
    TestSoakQueueKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    std::printf("%s\n", qPrintable(test.counts.isEmpty() ? QStringLiteral("soak queue kill: failed")
                                                         : test.counts));
    return failures;
}

#include "test_soak_queue_kill.moc"
