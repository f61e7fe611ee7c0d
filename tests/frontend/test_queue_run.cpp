// What the queue page shows and says about running jobs: the Time column (elapsed time, time
// left, duration) and "Queue finished" once the queue has run out of jobs.
#include "core/config.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "support/fake_scenario.h"
#include "support/queued_job.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace quillane;

class TestQueueRun : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Declared before _page so that it is destroyed after it: the page is built on this manager.
    std::unique_ptr<QueueManager> _queue;
    std::unique_ptr<OutputTab> _page;
    QStringList _notices;

    // The page goes first, since it works on the old queue. The new manager is constructed before
    // the assignment destroys the old one, so a test that needs the queue file released beforehand
    // resets _queue itself.
    void open_page() {
        _page.reset();
        _queue = std::make_unique<QueueManager>();
        _page = std::make_unique<OutputTab>(nullptr, *_queue);
        // Replaces the page's notification with a recorder. An entry reads "summary|body", for
        // instance "Queue finished|2 jobs completed, 0 failed".
        _page->notify_finished = [this](const QString& summary, const QString& body) {
            _notices << summary + QLatin1Char('|') + body;
        };
        _page->resize(900, 400);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }

    // extra holds further scenario lines, each ending in its own newline, such as
    // "line_delay_ms=3\n".
    void use_scenario(const QString& transcript, const QByteArray& extra = {}) {
        use_fake_scenario(_tmp.path(), transcript_line(transcript) + "write_output=1\n" + extra);
    }

    // Gives an empty string for a job without a time to show, which the tests tell apart from
    // "0:00".
    QString time_cell(int row) const {
        return _page->queue_model->index(row, JobTableModel::TIME).data().toString();
    }

private slots:
    // Errors are swallowed so that no error window interrupts a run. The directory check guards
    // init(), which deletes queue.db: it must act on the temporary directory chosen in main, not
    // on a user's own settings.
    void initTestCase() {
        set_error_presenter([](const QString&, const QString&, QWidget*) {});
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
    }
    // The old queue.db has to be gone before the page opens, or jobs of the previous test would be
    // loaded. Both settings are put back as well, because some tests change them and Conf()
    // outlives a single test.
    void init() {
        QFile::remove(QDir(CONFIG_DIR()).filePath("queue.db"));
        _notices.clear();
        Conf().set_output_notify_finished(true);
        Conf().set_output_jobs_at_once(1);
        open_page();
    }
    void cleanup() {
        _page.reset();
        _queue.reset();
    }

    // A finished job shows the span between its two timestamps: 10:00:00 to 10:02:05 gives "2:05".
    // A queued job shows nothing, and one that has just started shows "0:00".
    void time_column_shows_running_and_finished_jobs() {
        QCOMPARE(_page->queue_model->headerData(JobTableModel::TIME, Qt::Horizontal).toString(),
                 QStringLiteral("Time"));
        MuxJob finished = job_writing(_tmp.filePath("finished.mp4"));
        finished.status = JobStatus::COMPLETED;
        finished.started_at = LocalDateTime{QDate(2026, 12, 15), QTime(10, 0, 0), 0};
        finished.completed_at = LocalDateTime{QDate(2026, 12, 15), QTime(10, 2, 5), 300};
        _queue->add_job(finished);
        const QUuid waiting = _queue->add_job(job_writing(_tmp.filePath("waiting.mp4")));
        _page->rebuild_table();
        QCOMPARE(time_cell(0), QStringLiteral("2:05"));
        QCOMPARE(time_cell(1), QString());

        _queue->update_job_status(waiting, JobStatus::PROCESSING);
        QCOMPARE(time_cell(1), QStringLiteral("0:00"));
        _queue->update_job_progress(waiting, 10.0);
        QCOMPARE(time_cell(1), QStringLiteral("0:00")); // no time left after one report
        // The spy starts after the status and progress updates, so the first change it sees comes
        // from the periodic tick. Both corners of the changed range must be the Time cell of row
        // 1; refreshing the whole table would fail here. The wait allows one tick and a second of
        // slack.
        QSignalSpy changed(_page->queue_model, &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), OutputTab::TIME_TICK_MS + 1000);
        const QModelIndex cell = _page->queue_model->index(1, JobTableModel::TIME);
        QCOMPARE(changed[0][0].toModelIndex(), cell);
        QCOMPARE(changed[0][1].toModelIndex(), cell);

        // Once the job has ended, the cell keeps a time but no longer an estimate of what is left.
        _queue->update_job_status(waiting, JobStatus::FAILED, QStringLiteral("stopped"));
        QVERIFY(!time_cell(1).isEmpty());
        QVERIFY(!time_cell(1).contains(QLatin1String("left")));
    }

    void job_left_processing_by_an_earlier_run_shows_no_time() {
        _page.reset();
        _queue.reset(); // lets go of the file
        {
            QueueManager earlier;
            // This manager has no page, so the test switches persistence on itself. The block ends
            // before the page opens, which destroys the manager and leaves the job stored as
            // PROCESSING.
            earlier.enable_persistence();
            const QUuid id = earlier.add_job(job_writing(_tmp.filePath("interrupted.mp4")));
            earlier.update_job_status(id, JobStatus::PROCESSING);
        }
        open_page();
        QCOMPARE(_page->queue_model->index(0, JobTableModel::STATUS).data().toString(),
                 QStringLiteral("FAILED"));
        QCOMPARE(time_cell(0), QString()); // when it ended is not known
    }

    void queue_finished_says_what_happened_data() {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<bool>("enabled");
        // How the last job's run ends besides its transcript: an error escaping the engine,
        // possibly after the job was cancelled.
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("notices");
        // The noun follows the completed count alone: "2 jobs", "1 job", and "0 jobs" when nothing
        // completed.
        QTest::newRow("two completed") << "full_example.txt" << 2 << true << ""
                                       << QStringList{"Queue finished|2 jobs completed, 0 failed"};
        QTest::newRow("one failed") << "missing_input.txt" << 1 << true << ""
                                    << QStringList{"Queue finished|0 jobs completed, 1 failed"};
        QTest::newRow("turned off") << "full_example.txt" << 1 << false << "" << QStringList{};
        // The first job completes and the second fails through the exception, so the counts are 1
        // and 1.
        QTest::newRow("an error escaped")
            << "full_example.txt" << 2 << true << "raises"
            << QStringList{"Queue finished|1 job completed, 1 failed"};
        // The same run with the second job cancelled before the exception: it counts neither as
        // completed nor as failed.
        QTest::newRow("an error escaped after a cancel")
            << "full_example.txt" << 2 << true << "cancelled, raises"
            << QStringList{"Queue finished|1 job completed, 0 failed"};
    }
    void queue_finished_says_what_happened() {
        QFETCH(QString, transcript);
        QFETCH(int, jobs);
        QFETCH(bool, enabled);
        QFETCH(QString, last);
        QFETCH(QStringList, notices);
        Conf().set_output_notify_finished(enabled);
        use_scenario(transcript);
        QList<QUuid> ids;
        for (int i = 0; i < jobs; ++i)
            ids << _queue->add_job(job_writing(_tmp.filePath(QStringLiteral("run%1.mp4").arg(i))));
        // The counter is shared because the page keeps the callback after this function has
        // returned, so a local variable would be gone. It is atomic so that the callback may run
        // on another thread.
        auto runs = std::make_shared<std::atomic<int>>(0);
        if (!last.isEmpty())
            _page->mp4box_path = [this, runs, jobs, last, id = ids.last()]() -> QString {
                if (++*runs < jobs)
                    return QStringLiteral(FAKE_MP4BOX);
                if (last.startsWith(QLatin1String("cancelled")))
                    _queue->cancel_job(id);
                throw std::runtime_error("the settings could not be read");
            };
        _page->start_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(_page->start_button->text(), QStringLiteral("Start Queue"),
                                  20000);
        // The button can change back before the last worker is gone, so wait for that too.
        // Comparing the entire list then catches a repeated notice as well as an absent one.
        QTRY_VERIFY(!_page->runner->has_workers());
        QCOMPARE(_notices, notices);
    }

    // Two jobs at once: both rows run with a progress and a time of their own; the queue is
    // announced finished once, after the last job.
    void two_rows_progress_together() {
        if (Config::max_jobs_at_once() < 2)
            QSKIP("one processor core: the setting offers one job at a time");
        Conf().set_output_jobs_at_once(2);
        // The delay stretches each replay so that two jobs can be caught running side by side.
        use_scenario("full_example.txt", "line_delay_ms=3\n");
        QList<QUuid> ids;
        for (int i = 0; i < 3; ++i)
            ids << _queue->add_job(job_writing(_tmp.filePath(QStringLiteral("two%1.mp4").arg(i))));
        _page->start_button->click();
        const auto progress = [this](int row) {
            return _page->queue_model->index(row, JobTableModel::PROGRESS).data().toString();
        };
        // The four conditions sit in one expression so that they hold at the same moment; separate
        // waits could pass with one job already finished.
        QTRY_VERIFY_WITH_TIMEOUT(_page->queue_model->status_at(0) == JobStatus::PROCESSING &&
                                     _page->queue_model->status_at(1) == JobStatus::PROCESSING &&
                                     progress(0) != QStringLiteral("0.0%") &&
                                     progress(1) != QStringLiteral("0.0%"),
                                 10000);
        QCOMPARE(_page->counters_label->text(),
                 QStringLiteral("Queue: 3 jobs | 1 queued | 2 processing"));
        QVERIFY(!time_cell(0).isEmpty() && !time_cell(1).isEmpty());
        QVERIFY(!_page->queue_model->index(0, JobTableModel::PROGRESS)
                     .data(Qt::ToolTipRole)
                     .toString()
                     .isEmpty()); // the stage
        QTRY_COMPARE_WITH_TIMEOUT(_page->start_button->text(), QStringLiteral("Start Queue"),
                                  20000);
        for (const QUuid& id : ids)
            QCOMPARE(_queue->get_job(id)->status, JobStatus::COMPLETED);
        QTRY_VERIFY(!_page->runner->has_workers());
        QCOMPARE(_notices, QStringList{"Queue finished|3 jobs completed, 0 failed"});
    }

    void stopping_the_queue_announces_nothing() {
        use_scenario("full_example.txt", "line_delay_ms=2\n");
        const QUuid first = _queue->add_job(job_writing(_tmp.filePath("first.mp4")));
        _queue->add_job(job_writing(_tmp.filePath("second.mp4")));
        _page->start_button->click();
        // The second click is a stop only for a queue that runs, so wait for the first job to
        // start.
        QTRY_COMPARE(_queue->get_job(first)->status, JobStatus::PROCESSING);
        _page->start_button->click(); // stop: the running job ends, no other starts
        QTRY_VERIFY_WITH_TIMEOUT(!_page->runner->has_workers(), 20000);
        QVERIFY(_notices.isEmpty());
    }
};

// The working directory changes before the application exists, because the settings directory is
// expected beneath it. The order of the locals matters at the end too: the test object and its
// widgets go before the application, and the temporary directory goes last.
int main(int argc, char* argv[]) {
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestQueueRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_queue_run.moc"
