// A storm of cancels against the MP4Box stand-in. Jobs run on a real QueueRunner, one at a time
// and two at a time; each stand-in starts a child in a session of its own (only the walk over the
// process table reaches it), and each job (chapters and a title that needs a name file) is
// cancelled at a random moment: while queued, as it starts, part-way through the output, or
// as MP4Box exits. Afterwards no process of the storm is alive, no temporary file is left,
// every job the cancel reached is CANCELLED with no error text and no output file, and a
// runner still runs a normal job to COMPLETED.
#include "core/process/process_tree.h"
#include "core/queue/queue_runner.h"
#include "soak/soak_size.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <mutex>

using namespace quillane;

namespace {
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);

// Cancels the listed jobs from inside the engine's own PROCESSING notification: the tightest
// race with the start of MP4Box.
class CancelOnStart : public QueueCallback {
public:
    explicit CancelOnStart(QueueManager& queue) : _queue(queue) {}
    void add(const QUuid& id) {
        std::lock_guard lock(_mutex);
        _ids.insert(id);
    }
    void on_job_status_changed(const MuxJob& job) override {
        if (job.status != JobStatus::PROCESSING)
            return;
        {
            std::lock_guard lock(_mutex);
            if (!_ids.contains(job.job_id))
                return;
        }
        _queue.cancel_job(job.job_id);
    }

private:
    QueueManager& _queue;
    std::mutex _mutex;
    QSet<QUuid> _ids;
};

enum class Moment { Queued, Starting, Running, Exiting };
} // namespace

class TestSoakCancelStorm : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;

    QString temp_folder() const { return _tmp.filePath(QStringLiteral("temp")); }
    QString pids_log() const { return _tmp.filePath(QStringLiteral("pids.txt")); }

    MuxJob job_writing(const QString& name) const {
        MuxJob job;
        job.video = VideoState{kData + "/media/video.mp4", nullptr, QStringLiteral("Main: Cut"), 0};
        job.chapters =
            ChapterState{QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n")};
        job.output_file = _tmp.filePath(name);
        return job;
    }

    static bool run_to_end(QueueRunner& runner) {
        runner.start();
        return QTest::qWaitFor([&] { return !runner.has_workers(); }, 600000);
    }

public:
    QString counts;

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(QDir().mkpath(temp_folder()));
        qputenv("TMPDIR", QFile::encodeName(temp_folder()));
        const QString scenario = _tmp.filePath(QStringLiteral("scenario.txt"));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("transcript=" + QFile::encodeName(kData + "/mp4box/h264_only.txt") +
                   "\nline_delay_ms=1\nchild=session\nwrite_output=1\npids_log=" +
                   QFile::encodeName(pids_log()) + "\n");
        qputenv("FAKE_MP4BOX_SCENARIO", QFile::encodeName(scenario));
    }

    void storm_of_cancels_data() {
        QTest::addColumn<int>("jobs_at_once");
        QTest::newRow("one job at a time") << 1;
        QTest::newRow("two jobs at once") << 2;
    }
    void storm_of_cancels() {
        QFETCH(int, jobs_at_once);
        QFile::remove(pids_log());
        const int count = soak_count();
        const quint32 seed = soak_seed();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        QueueManager queue;
        CancelOnStart on_start(queue);
        queue.register_callback(&on_start);
        QList<QUuid> ids;
        QList<Moment> moments;
        for (int i = 0; i < count; ++i) {
            ids << queue.add_job(
                job_writing(QStringLiteral("storm-%1-%2.mp4").arg(jobs_at_once).arg(i)));
            const int pick = random.bounded(10);
            moments << (pick == 0  ? Moment::Queued
                        : pick < 3 ? Moment::Starting
                        : pick < 8 ? Moment::Running
                                   : Moment::Exiting);
            if (moments.last() == Moment::Starting)
                on_start.add(ids.last());
        }

        const auto stand_in = [] { return QStringLiteral(FAKE_MP4BOX); };
        QueueRunner runner(queue, stand_in, [jobs_at_once] { return jobs_at_once; });
        runner.start();
        QSet<QUuid> reached;
        for (int i = 0; i < count; ++i) {
            const QUuid id = ids[i];
            if (moments[i] == Moment::Starting) {
                QVERIFY(QTest::qWaitFor(
                    [&] { return queue.get_job_status(id) != JobStatus::QUEUED; }, 60000));
                reached.insert(id);
                continue;
            }
            if (moments[i] == Moment::Running) {
                QVERIFY(QTest::qWaitFor(
                    [&] { return queue.get_job_status(id) != JobStatus::QUEUED; }, 60000));
                // A run lasts a few hundred milliseconds: cancelled early or late in its output.
                QThread::msleep(random.bounded(150));
            } else if (moments[i] == Moment::Exiting) {
                // The last progress line is out: MP4Box writes the file and exits.
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        const auto job = queue.get_job(id);
                        return job->progress >= 99.0 || is_finished_status(job->status);
                    },
                    60000));
            }
            runner.cancel_job(id);
            if (queue.get_job_status(id) == JobStatus::CANCELLED)
                reached.insert(id);
        }
        QVERIFY(QTest::qWaitFor([&] { return !runner.has_workers(); }, 600000));
        queue.unregister_callback(&on_start);

        int wrong = 0;
        for (const QUuid& id : std::as_const(ids)) {
            const MuxJob job = *queue.get_job(id);
            const bool ok = reached.contains(id)
                                ? job.status == JobStatus::CANCELLED && !job.error_message &&
                                      !QFile::exists(job.output_file)
                                : job.status == JobStatus::COMPLETED;
            if (!ok) {
                ++wrong;
                qWarning("job %s ended %s (%s)", qPrintable(job.output_file),
                         qPrintable(job_status_name(job.status)),
                         qPrintable(job.error_message.value_or(QString())));
            }
        }

        // Every process a stand-in started, children included, has gone.
        QSet<qint64> pids;
        for (const QByteArray& line : read_file(pids_log()).split('\n'))
            if (line.toLongLong() > 0)
                pids.insert(line.toLongLong());
        const auto alive = [&pids] {
            int n = 0;
            for (qint64 pid : pids)
                n += process_is_running(pid);
            return n;
        };
        (void)QTest::qWaitFor([&] { return alive() == 0; }, 10000); // counted below
        const int left = alive();
        for (qint64 pid : pids)
            if (process_is_running(pid))
                kill_pid(pid); // the check below fails; nothing may outlive the test
        const QStringList temp_files =
            QDir(temp_folder())
                .entryList({QStringLiteral("mp4bc_*"), QStringLiteral("mp4bn_*")}, QDir::Files);

        // The runner is still good for a normal job.
        const QUuid normal =
            queue.add_job(job_writing(QStringLiteral("normal-%1.mp4").arg(jobs_at_once)));
        QVERIFY(run_to_end(runner));
        const JobStatus normal_status = *queue.get_job_status(normal);

        counts += QStringLiteral("%1soak cancel storm (%2 at once): jobs %3, cancels %4, wrong "
                                 "endings %5, processes started %6, processes left %7, temporary "
                                 "files left %8")
                      .arg(counts.isEmpty() ? QString() : QStringLiteral("\n"))
                      .arg(jobs_at_once)
                      .arg(count)
                      .arg(reached.size())
                      .arg(wrong)
                      .arg(pids.size())
                      .arg(left)
                      .arg(temp_files.size());
        QCOMPARE(wrong, 0);
        QCOMPARE(left, 0);
        QCOMPARE(temp_files, QStringList());
        QCOMPARE(normal_status, JobStatus::COMPLETED);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestSoakCancelStorm test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    std::printf("%s\n",
                qPrintable(test.counts.isEmpty() ? QStringLiteral("soak cancel storm: failed")
                                                 : test.counts));
    return failures;
}

#include "test_soak_cancel_storm.moc"
