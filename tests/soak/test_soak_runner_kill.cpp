// Quillane killed while it runs two jobs at once. A child process (this program again) owns a
// stored queue and runs it with the queue runner, two jobs at a time, on the MP4Box stand-in;
// it is SIGKILLed at a random moment once both stand-ins have started. Then every stand-in it
// started must be gone, the file must pass SQLite's integrity check, and a fresh queue must load
// it with no job left PROCESSING: the runs that were cut off load as FAILED, "Interrupted".
#include "core/process/process_tree.h"
#include "core/queue/queue_runner.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"
#include "soak/soak_size.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace quillane;

namespace {
const char* const kChildVariable = "QUILLANE_SOAK_RUNNER_CHILD";
constexpr int kJobs = 4;

QList<qint64> logged_pids(const QString& path) {
    QList<qint64> pids;
    for (const QByteArray& line : read_file(path).split('\n'))
        if (line.toLongLong() > 0)
            pids << line.toLongLong();
    return pids;
}

// The child: queues the jobs in its own store and runs them two at a time until it is killed.
int run_child(const QString& folder) {
    QueueManager queue;
    queue.enable_persistence(
        std::make_unique<QueueStorage>(QDir(folder).filePath(QStringLiteral("queue.db"))));
    for (int i = 0; i < kJobs; ++i) {
        MuxJob job;
        job.video = VideoState{QDir(folder).filePath(QStringLiteral("in.mp4"))};
        job.output_file = QDir(folder).filePath(QStringLiteral("out%1.mp4").arg(i));
        queue.add_job(job);
    }
    QueueRunner runner(
        queue, [] { return QStringLiteral(FAKE_MP4BOX); }, [] { return 2; });
    runner.start();
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
} // namespace

class TestSoakRunnerKill : public QObject {
    Q_OBJECT
public:
    QString counts;

private slots:
    void killed_runner_leaves_interrupted_jobs_and_no_mp4box() {
        const int rounds = soak_count();
        const quint32 seed = soak_seed();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        int interrupted = 0;
        int completed = 0;
        int stand_ins = 0;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString pids_log = dir.filePath(QStringLiteral("pids.txt"));
            const QString scenario = dir.filePath(QStringLiteral("scenario.txt"));
            QFile file(scenario);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                "transcript=" +
                QFile::encodeName(QStringLiteral(QUILLANE_TEST_DATA) + "/mp4box/h264_only.txt") +
                "\nline_delay_ms=2\nwrite_output=1\npids_log=" + QFile::encodeName(pids_log) +
                "\n");
            file.close();

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildVariable), dir.path());
            env.insert(QStringLiteral("FAKE_MP4BOX_SCENARIO"), scenario);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted(30000));
            QVERIFY(QTest::qWaitFor([&] { return logged_pids(pids_log).size() >= 2; }, 30000));
            // Both stand-ins run (or the first has just ended): the kill lands anywhere in them.
            QTest::qWait(random.bounded(200));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            const QList<qint64> pids = logged_pids(pids_log);
            stand_ins += int(pids.size());
            // The stand-ins die with their Quillane; none writes on as an orphan.
            QVERIFY2(QTest::qWaitFor(
                         [&] { return std::none_of(pids.begin(), pids.end(), process_is_running); },
                         10000),
                     "a stand-in outlived its Quillane");

            const QString db_path = dir.filePath(QStringLiteral("queue.db"));
            {
                SqliteConnection db(db_path);
                SqliteStatement check = db.prepare("PRAGMA integrity_check");
                QVERIFY(check.step());
                const auto result = check.text(0);
                QVERIFY(result);
                QCOMPARE(QString::fromUtf8(result->data(), qsizetype(result->size())),
                         QStringLiteral("ok"));
            }
            QueueManager fresh;
            fresh.enable_persistence(std::make_unique<QueueStorage>(db_path));
            const std::vector<MuxJob> jobs = fresh.get_all_jobs();
            QCOMPARE(int(jobs.size()), kJobs);
            int cut_off = 0;
            for (const MuxJob& job : jobs) {
                QVERIFY(job.status != JobStatus::PROCESSING);
                if (job.status == JobStatus::FAILED) {
                    QVERIFY(job.error_message->startsWith(QStringLiteral("Interrupted")));
                    ++cut_off;
                }
                completed += job.status == JobStatus::COMPLETED;
            }
            interrupted += cut_off;
        }
        counts = QStringLiteral("soak runner kill (2 at once): kills survived %1, runs cut off "
                                "%2, jobs completed before the kill %3, stand-ins started %4, "
                                "stand-ins left 0")
                     .arg(rounds)
                     .arg(interrupted)
                     .arg(completed)
                     .arg(stand_ins);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return run_child(qEnvironmentVariable(kChildVariable));
    TestSoakRunnerKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    std::printf("%s\n",
                qPrintable(test.counts.isEmpty() ? QStringLiteral("soak runner kill: failed")
                                                 : test.counts));
    return failures;
}

#include "test_soak_runner_kill.moc"
