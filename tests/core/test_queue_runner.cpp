// The queue runner with the MP4Box stand-in: several jobs at once, a job waiting for a running
// job that writes the same file, cancels and stops among running jobs, the number of jobs at
// once changed while the queue runs, and a failure beside a success.
#include "core/process/process_tree.h"
#include "core/queue/queue_runner.h"
#include "core/queue/same_output.h"
#include "support/fake_scenario.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <mutex>

using namespace quillane;

namespace {
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);

// A replay of a real run, paced so that it lasts about a second.
QByteArray slow_run() {
    return transcript_line(QStringLiteral("full_example.txt")) +
           "line_delay_ms=2\nwrite_output=1\n";
}

bool before(const std::optional<LocalDateTime>& a, const std::optional<LocalDateTime>& b) {
    return a && b && *a < *b;
}
} // namespace

class TestQueueRunner : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    std::unique_ptr<QueueManager> _queue;
    std::atomic<int> _jobs_at_once{2};
    std::unique_ptr<QueueRunner> _runner;
    // What the runner's signals said, heard on the workers' threads.
    mutable std::mutex _heard_mutex;
    QList<bool> _heard_ends;
    int _heard_finished = 0;
    QList<bool> ends() const {
        std::lock_guard lock(_heard_mutex);
        return _heard_ends;
    }
    int finished() const {
        std::lock_guard lock(_heard_mutex);
        return _heard_finished;
    }

    QUuid add(const QString& name, const QString& video = kData + "/media/video.mp4") {
        MuxJob job;
        job.video = VideoState{video, nullptr, QString(), 0};
        job.output_file = _tmp.filePath(name);
        return _queue->add_job(job);
    }
    MuxJob job(const QUuid& id) const { return *_queue->get_job(id); }
    JobStatus status(const QUuid& id) const { return *_queue->get_job_status(id); }

private slots:
    void init() {
        QVERIFY(_tmp.isValid());
        _queue = std::make_unique<QueueManager>();
        _jobs_at_once = 2;
        _runner = std::make_unique<QueueRunner>(
            *_queue, [] { return QStringLiteral(FAKE_MP4BOX); },
            [this] { return _jobs_at_once.load(); });
        _heard_ends.clear();
        _heard_finished = 0;
        connect(
            _runner.get(), &QueueRunner::ended, this,
            [this](bool ran_out) {
                std::lock_guard lock(_heard_mutex);
                _heard_ends << ran_out;
            },
            Qt::DirectConnection);
        connect(
            _runner.get(), &QueueRunner::job_finished, this,
            [this] {
                std::lock_guard lock(_heard_mutex);
                ++_heard_finished;
            },
            Qt::DirectConnection);
    }
    void cleanup() {
        _runner.reset();
        _queue.reset();
    }

    // Two jobs run side by side: the second starts before the first completes; the queue is
    // reported finished once, when the last one ends.
    void two_jobs_overlap() {
        use_fake_scenario(_tmp.path(), slow_run());
        const QUuid first = add("first.mp4");
        const QUuid second = add("second.mp4");
        const QUuid third = add("third.mp4");
        _runner->start();
        QTRY_COMPARE(_runner->running_jobs(), 2);
        QCOMPARE(status(third), JobStatus::QUEUED);
        QTRY_COMPARE_WITH_TIMEOUT(ends().size(), 1, 20000);
        QCOMPARE(ends()[0], true);
        QCOMPARE(finished(), 3);
        for (const QUuid& id : {first, second, third})
            QCOMPARE(status(id), JobStatus::COMPLETED);
        QVERIFY(before(job(second).started_at, job(first).completed_at));
        QVERIFY(!_runner->is_started());
        QVERIFY(!_runner->has_workers());
        QTest::qWait(50); // nothing more comes
        QCOMPARE(ends().size(), 1);
    }

    // A job that writes the file of a running job waits for it; a job after it that writes
    // another file does not wait behind it.
    void same_output_waits() {
        use_fake_scenario(_tmp.path(), slow_run());
        const QUuid first = add("same.mp4");
        const QUuid again = add("same.mp4");
        const QUuid other = add("other.mp4");
        _runner->start();
        // Two workers mark their jobs in whichever order they get to it.
        QTRY_COMPARE(status(other), JobStatus::PROCESSING);
        QTRY_COMPARE(status(first), JobStatus::PROCESSING);
        QCOMPARE(status(again), JobStatus::QUEUED);
        QTRY_VERIFY_WITH_TIMEOUT(!_runner->has_workers(), 20000);
        for (const QUuid& id : {first, again, other})
            QCOMPARE(status(id), JobStatus::COMPLETED);
        QVERIFY(!before(job(again).started_at, job(first).completed_at));
    }

    // A job that reads what a job before it writes (a second pass over a first one's output, under
    // another name through a link) waits for that job, though another job may run meanwhile.
    void input_made_by_a_job_before_waits() {
        use_fake_scenario(_tmp.path(), slow_run());
        QVERIFY(QDir(_tmp.path()).mkdir("real"));
        QVERIFY(QFile::link(_tmp.filePath("real"), _tmp.filePath("linked")));
        const QUuid first = add("real/pass1.mp4");
        const QUuid second = add("pass2.mp4", _tmp.filePath("linked/pass1.mp4"));
        const QUuid other = add("other.mp4");
        _runner->start();
        QTRY_COMPARE(status(other), JobStatus::PROCESSING);
        QTRY_COMPARE(status(first), JobStatus::PROCESSING);
        QCOMPARE(status(second), JobStatus::QUEUED);
        QTRY_VERIFY_WITH_TIMEOUT(!_runner->has_workers(), 20000);
        QVERIFY(!before(job(second).started_at, job(first).completed_at));
    }

    // Files that exist are one when they are one on disk: links of either kind.
    void same_output_file_through_links() {
        const QString file = _tmp.filePath("Show.S01E01.mkv");
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        QVERIFY(QFile::link(file, _tmp.filePath("symbolic.mkv")));
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                        QFile::encodeName(_tmp.filePath("hard.mkv")).constData()),
                 0);
        QVERIFY(QDir(_tmp.path()).mkdir("library"));
        QVERIFY(QFile::link(_tmp.filePath("library"), _tmp.filePath("library-link")));
        QVERIFY(quillane::same_output_file(file, _tmp.filePath("symbolic.mkv")));
        QVERIFY(quillane::same_output_file(_tmp.filePath("hard.mkv"), file));
        // Not written yet: the same name in one folder reached through a link.
        QVERIFY(quillane::same_output_file(_tmp.filePath("library/new.mp4"),
                                           _tmp.filePath("library-link/new.mp4")));
        QVERIFY(!quillane::same_output_file(_tmp.filePath("library/new.mp4"), file));
    }

    void same_output_file_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const QString dir = QDir::tempPath();
        QTest::newRow("one path") << dir + "/out.mp4" << dir + "/out.mp4" << true;
        QTest::newRow("through ..") << dir + "/x/../out.mp4" << dir + "/out.mp4" << true;
        QTest::newRow("another name") << dir + "/out.mp4" << dir + "/out2.mp4" << false;
        QTest::newRow("another folder") << dir + "/a/out.mp4" << dir + "/b/out.mp4" << false;
    }
    void same_output_file() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(quillane::same_output_file(a, b), same);
    }

    // Letter case alone: one file exactly where the folder finds it under either case.
    void same_output_in_other_case_follows_the_file_system() {
        QFile file(_tmp.filePath("Episode.mp4"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const bool ignores_case = QFileInfo::exists(_tmp.filePath("EPISODE.MP4"));
        QCOMPARE(
            quillane::same_output_file(_tmp.filePath("Episode.mp4"), _tmp.filePath("episode.mp4")),
            ignores_case);
    }

    // Cancelling one of two running jobs kills its MP4Box alone; the other runs on.
    void cancel_one_of_two() {
        const QString pids_log = _tmp.filePath("pids.txt");
        QFile::remove(pids_log);
        use_fake_scenario(_tmp.path(), "hang=1\npids_log=" + QFile::encodeName(pids_log) + "\n");
        const QUuid cancelled = add("cancelled.mp4");
        const QUuid kept = add("kept.mp4");
        _runner->start();
        QTRY_COMPARE(_runner->running_jobs(), 2);
        QTRY_COMPARE(QString::fromLatin1(read_log(pids_log)).split('\n', Qt::SkipEmptyParts).size(),
                     2);
        _runner->cancel_job(cancelled);
        QCOMPARE(status(cancelled), JobStatus::CANCELLED);
        QTRY_COMPARE(_runner->running_jobs(), 1);
        QCOMPARE(status(kept), JobStatus::PROCESSING);
        QCOMPARE(alive(pids_log), 1);
        QVERIFY(!job(cancelled).error_message);

        _runner->cancel_job(kept);
        QTRY_COMPARE(ends().size(), 1);
        QCOMPARE(ends()[0], true);
        QCOMPARE(alive(pids_log), 0);
    }

    // Stop with two jobs running: both run to their end, the waiting job stays queued, and the
    // end is no "ran out".
    void stop_with_two_running() {
        use_fake_scenario(_tmp.path(), slow_run());
        const QUuid first = add("first.mp4");
        const QUuid second = add("second.mp4");
        const QUuid waiting = add("waiting.mp4");
        _runner->start();
        QTRY_COMPARE(_runner->running_jobs(), 2);
        _runner->stop();
        QVERIFY(!_runner->is_started());
        QVERIFY(_runner->wait(20000));
        QCOMPARE(status(first), JobStatus::COMPLETED);
        QCOMPARE(status(second), JobStatus::COMPLETED);
        QCOMPARE(status(waiting), JobStatus::QUEUED);
        QTRY_COMPARE(ends().size(), 1);
        QCOMPARE(ends()[0], false);
    }

    // The number of jobs at once read again as jobs end: raised, a second job joins when the
    // first ends; lowered, no two run together once a job has ended.
    void setting_changed_mid_queue_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("raised") << 1 << 2;
        QTest::newRow("lowered") << 2 << 1;
    }
    void setting_changed_mid_queue() {
        QFETCH(int, from);
        QFETCH(int, to);
        use_fake_scenario(_tmp.path(), slow_run());
        _jobs_at_once = from;
        QList<QUuid> ids;
        for (int i = 0; i < 5; ++i)
            ids << add(QStringLiteral("job%1.mp4").arg(i));
        _runner->start();
        QTRY_COMPARE(_runner->running_jobs(), from);
        _jobs_at_once = to;
        int most = 0;
        int after_first = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const int running = _runner->running_jobs();
                most = std::max(most, running);
                if (status(ids[0]) == JobStatus::COMPLETED &&
                    status(ids[from]) != JobStatus::QUEUED)
                    after_first = std::max(after_first, running);
                return !_runner->has_workers();
            }(),
            30000);
        for (const QUuid& id : ids)
            QCOMPARE(status(id), JobStatus::COMPLETED);
        if (to > from) {
            QCOMPARE(most, 2);
        } else {
            // The jobs taken after the change ran one after another.
            for (int i = from + 1; i < ids.size(); ++i)
                QVERIFY(!before(job(ids[i]).started_at, job(ids[i - 1]).completed_at));
        }
    }

    // MP4Box failing one job leaves the job beside it running to its end.
    void failure_in_one_does_not_stop_the_other() {
        use_fake_scenario(_tmp.path(), slow_run() + "fail_output=broken\n");
        const QUuid broken = add("broken.mp4");
        const QUuid good = add("good.mp4");
        const QUuid later = add("later.mp4");
        _runner->start();
        QTRY_COMPARE_WITH_TIMEOUT(ends().size(), 1, 20000);
        QCOMPARE(status(broken), JobStatus::FAILED);
        QVERIFY(job(broken).error_message->contains(QStringLiteral("exited with code 1")));
        QVERIFY(!QFile::exists(job(broken).output_file));
        QCOMPARE(status(good), JobStatus::COMPLETED);
        QCOMPARE(status(later), JobStatus::COMPLETED);
        QVERIFY(before(job(good).started_at, job(broken).completed_at));
    }

private:
    static QByteArray read_log(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int alive(const QString& pids_log) {
        int n = 0;
        for (const QByteArray& line : read_log(pids_log).split('\n'))
            if (line.toLongLong() > 0)
                n += process_is_running(line.toLongLong());
        return n;
    }
};

QTEST_GUILESS_MAIN(TestQueueRunner)
#include "test_queue_runner.moc"
