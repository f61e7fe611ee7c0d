/*
 * Exercises the job queue through its public calls and checks three views of it against each
 * other: the jobs held in memory, the rows that reached the store and the events listeners heard.
 * An in-memory store and a recording listener stand at the two ends, so no database file or MP4Box
 * is needed. Tests that check storage hand the store to the queue but keep a raw pointer to it, to
 * make writes fail or read back rows. The rules on runs, removals and status changes are mostly
 * table driven, and the last test puts several threads on one queue.
 */
#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/commands/run_report.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_runner.h"

#include <QTest>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using namespace quillane;

namespace {

// Keeps rows in memory and records every call, so tests can check what was saved, where, in order.
class MemoryStore : public QueueStore {
public:
    // Holds a copy of the job as it was when saved, so a test can compare the stored state with a
    // later state in memory.
    struct Row {
        MuxJob job;
        int position;
    };
    // Keyed by id, so iterating gives id order and not queue order. Tests that care about the
    // order go through stored_order().
    std::map<QUuid, Row> rows;
    // Each logging method adds its entry before it checks the fail flags, so a write that throws
    // is recorded as an attempt too. Loading and save_positions() leave no entry here.
    QStringList calls;
    bool fail_saves = false;
    bool fail_deletes = false;
    // What load_all_jobs() hands out. It is separate from rows: loading a job does not put it in
    // rows, so whatever appears there was written by the queue afterwards.
    std::vector<StoredJob> to_load;

    // An entry reads like "save out1.mp4 FAILED 1": output, status name, position. Tests compare
    // this text literally, so changing the format breaks them.
    void save_job(const MuxJob& job, int position) override {
        calls << QStringLiteral("save %1 %2 %3")
                     .arg(job.output_file, job_status_name(job.status))
                     .arg(position);
        // Throws before the row is touched, so a failed save leaves the earlier version of the row
        // in place, as a failed write to a real file would.
        if (fail_saves)
            throw std::runtime_error("disk full");
        // Adds the row or replaces the one with the same id, so an id has at most one row however
        // often it is saved.
        rows[job.job_id] = Row{job, position};
    }
    std::vector<StoredJob> load_all_jobs() override { return to_load; }
    void delete_job(const QUuid& id) override {
        calls << QStringLiteral("delete");
        if (fail_deletes)
            throw std::runtime_error("disk full");
        // Erasing an id that has no row does nothing, so a delete for an unknown job succeeds and
        // still shows up in calls.
        rows.erase(id);
    }
    // Moves rows that exist and skips ids without one, so a position alone can't create a row with
    // an empty job.
    void save_positions(const QList<QPair<QUuid, int>>& positions) override {
        for (const auto& [id, position] : positions)
            if (const auto row = rows.find(id); row != rows.end())
                row->second.position = position;
    }
    // The stored outputs in the order their positions give; a position used twice shows as "=".
    QStringList stored_order() const {
        // A multimap keeps rows that share a position, where a map would drop all but one.
        // Positions 1, 2, 2 for a, b, c give "a", "=", "=", which can't match a list of expected
        // outputs, so a clash fails the comparison.
        std::multimap<int, QString> by_position;
        for (const auto& [id, row] : rows)
            by_position.emplace(row.position, row.job.output_file);
        QStringList out;
        for (auto it = by_position.begin(); it != by_position.end(); ++it)
            out << (by_position.count(it->first) > 1 ? QStringLiteral("=") : it->second);
        return out;
    }
    void delete_completed_jobs() override {
        calls << QStringLiteral("delete_completed");
        if (fail_deletes)
            throw std::runtime_error("disk full");
        // Uses the same is_finished_status() test as the queue's own types offer, applied to the
        // stored status. That may lag behind memory after a failed save.
        std::erase_if(rows, [](const auto& r) { return is_finished_status(r.second.job.status); });
    }
};

// Turns each callback into one line of text, so a whole sequence of events can be compared with a
// QStringList, order included. The list has no lock, so use it where one thread drives the queue.
class Recorder : public QueueCallback {
public:
    QStringList events;
    void on_job_added(const MuxJob& job) override { events << "added " + job.output_file; }
    void on_job_status_changed(const MuxJob& job) override {
        events << "status " + job.output_file + " " + job_status_name(job.status);
    }
    void on_job_progress(const MuxJob& job, double p, const QString& m) override {
        events << QStringLiteral("progress %1 %2 %3").arg(job.output_file).arg(p).arg(m);
    }
    void on_save_failed(const QString& message) override {
        // Keeps just the reason in the first pair of parentheses: "text (disk full) more" is cut
        // to "disk full) more" and then to "disk full". The tests thus don't depend on the wording
        // around it. A message without parentheses would give an empty reason.
        events << "save failed: " +
                      message.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    }
};

// Sets the output alone and leaves the other fields at their defaults. Tests use the id that
// add_job() returns to find the job again.
MuxJob job_named(const QString& out) {
    MuxJob job;
    job.output_file = out;
    return job;
}

// Reduces jobs to their output names in list order, so order and content can be checked in one
// comparison.
QStringList outputs(const std::vector<MuxJob>& jobs) {
    QStringList out;
    for (const auto& j : jobs)
        out << j.output_file;
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. Apart from the singleton test, each
// test builds its own QueueManager, so no state passes from one to the next.
class TestQueueManager : public QObject {
    Q_OBJECT
private slots:
    // A run that ends with a job's status in memory only says so and fails: the next start
    // would show the job FAILED or run it again over its output.
    void run_names_the_job_whose_status_was_not_stored() {
        // Collects the two output streams separately and drops the job start, progress and end
        // calls, which this test does not look at.
        struct Lines : CommandOutput {
            QStringList outs, errs;
            void out(const QString& line) override { outs << line; }
            void err(const QString& line) override { errs << line; }
            void job_started(const QUuid&, int, int, const QString&) override {}
            void job_progress(const QUuid&, double, const QString&) override {}
            void job_ended(const QUuid&) override {}
        };
        // The first pass shows that a working store gives no error line and EXIT_OK, so the error
        // in the second pass can be put down to the failed saves.
        for (const bool store_fails : {false, true}) {
            QueueManager queue;
            auto owned = std::make_unique<MemoryStore>();
            // The pointer is taken before the move, since the queue owns the store afterwards. It
            // may be used as long as the queue keeps that store.
            MemoryStore* store = owned.get();
            queue.enable_persistence(std::move(owned));
            const QUuid first = queue.add_job(job_named("first.mp4"));
            const QUuid second = queue.add_job(job_named("second.mp4"));
            QueueRunner runner(queue); // its signals stand for jobs run to their end
            Lines lines;
            // Declared after the queue, the runner and the lines it is given, so it is destroyed
            // before them.
            RunReport report(queue, runner, lines);
            for (const QUuid& id : {first, second}) {
                // Saves start to fail after both jobs were added and the first one was stored as
                // COMPLETED. The second job therefore has a row, but with an old status, and the
                // report must name that job and not the first.
                store->fail_saves = store_fails && id == second;
                queue.update_job_status(id, JobStatus::PROCESSING);
                queue.update_job_status(id, JobStatus::COMPLETED);
                // No process runs here. The signal is emitted by hand after the status is final,
                // so a handler that looks up the job finds COMPLETED.
                emit runner.job_finished(id);
            }
            QCOMPARE(lines.outs, (QStringList{"completed " + short_id(first) + " first.mp4",
                                              "completed " + short_id(second) + " second.mp4"}));
            // Both jobs completed and both are printed as completed; the exit code must still turn
            // to EXIT_FAILED because of the store. Two saves of the second job fail, PROCESSING
            // and COMPLETED, but one error line is expected.
            QCOMPARE(report.finish(false), store_fails ? EXIT_FAILED : EXIT_OK);
            QCOMPARE(lines.errs.size(), store_fails ? 1 : 0);
            if (store_fails)
                QVERIFY2(lines.errs[0].contains("job " + short_id(second) +
                                                " second.mp4 could not "
                                                "be stored") &&
                             lines.errs[0].contains("disk full"),
                         qPrintable(lines.errs[0]));
        }
    }

    void single_instance_keeps_state() {
        QueueManager& a = QueueManager::instance();
        Recorder rec;
        a.register_callback(&rec);
        const QUuid id = a.add_job(job_named("x.mp4"));
        QueueManager& b = QueueManager::instance();
        QCOMPARE(&a, &b);
        QVERIFY(b.get_job(id));
        b.update_job_progress(id, 5.0);
        // One event for the add and one for the progress, although the second call came through
        // the other reference: both names share the listeners.
        QCOMPARE(rec.events.size(), 2);
        // The instance outlives this test, while the recorder is a local. Left registered, it
        // would be a dangling pointer; left in the queue, the job would be seen by later users of
        // the instance.
        b.unregister_callback(&rec);
        b.remove_job(id);
    }

    void listeners_registered_once_and_called_in_order() {
        QueueManager q;
        Recorder first, second, never;
        q.register_callback(&first);
        q.register_callback(&second);
        // Registering the same listener again must not make it hear events twice, nor need a
        // second unregister. The counts of 3 and 4 at the end check both.
        q.register_callback(&first);
        q.unregister_callback(&never); // not registered: nothing happens
        const QUuid id = q.add_job(job_named("a.mp4"));
        q.update_job_status(id, JobStatus::PROCESSING);
        q.update_job_progress(id, 12.5, "Importing");
        q.update_job_progress(QUuid::createUuid(), 1.0); // unknown id: nobody hears
        const QStringList expected{"added a.mp4", "status a.mp4 PROCESSING",
                                   "progress a.mp4 12.5 Importing"};
        QCOMPARE(first.events, expected);
        QCOMPARE(second.events, expected);
        q.unregister_callback(&first);
        q.update_job_status(id, JobStatus::COMPLETED);
        QCOMPARE(first.events.size(), 3);
        QCOMPARE(second.events.size(), 4);
    }

    void status_updates_stamp_times_and_keep_messages() {
        QueueManager q;
        const QUuid id = q.add_job(job_named("a.mp4"));
        q.update_job_status(id, JobStatus::PROCESSING);
        // This is a copy, so later updates don't show in it. It has to be fetched again after each
        // change that is to be checked.
        auto job = *q.get_job(id);
        QVERIFY(job.started_at && !job.completed_at);
        q.update_job_status(id, JobStatus::FAILED, QStringLiteral("MP4Box exited with code 1"));
        // Neither a null message nor a missing one may wipe the text from the first failure;
        // repeating a status must not lose the reason the user needs.
        q.update_job_status(id, JobStatus::FAILED, QString());
        q.update_job_status(id, JobStatus::FAILED);
        job = *q.get_job(id);
        QCOMPARE(job.error_message.value_or(QString()),
                 QStringLiteral("MP4Box exited with code 1"));
        QVERIFY(job.completed_at);
        const auto completed = *job.completed_at;
        q.update_job_status(id, JobStatus::QUEUED);
        job = *q.get_job(id);
        QCOMPARE(*job.completed_at, completed); // never cleared, QUEUED stamps nothing
        q.update_job_status(QUuid::createUuid(), JobStatus::FAILED); // unknown: ignored
    }

    void cancel_only_active_jobs() {
        auto store = std::make_unique<MemoryStore>();
        MemoryStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        Recorder rec;
        q.register_callback(&rec);
        const QUuid queued = q.add_job(job_named("q.mp4"));
        const QUuid done = q.add_job(job_named("d.mp4"));
        q.update_job_status(done, JobStatus::COMPLETED);
        // Taken so that the check after the loop can show that saves do reach the store here.
        // Without it, the equal counts inside the loop would also hold for a queue that stores
        // nothing.
        const int saves = s->calls.size();
        rec.events.clear();

        for (JobStatus finished : {JobStatus::COMPLETED, JobStatus::FAILED, JobStatus::CANCELLED}) {
            q.update_job_status(done, finished);
            // Setting the status is itself reported and saved, so the events are cleared and the
            // calls counted afterwards. What is left to see comes from cancel_job() alone.
            rec.events.clear();
            const int before = s->calls.size();
            q.cancel_job(done);
            QCOMPARE(q.get_job(done)->status, finished);
            QCOMPARE(s->calls.size(), before);
            QVERIFY(rec.events.isEmpty());
        }
        QVERIFY(s->calls.size() > saves);
        q.cancel_job(queued);
        QCOMPARE(q.get_job(queued)->status, JobStatus::CANCELLED);
        QVERIFY(q.get_job(queued)->completed_at);
        QCOMPARE(rec.events, QStringList{"status q.mp4 CANCELLED"});
        QCOMPARE(s->rows[queued].job.status, JobStatus::CANCELLED);
    }

    // Two workers overlap briefly after Stop and Start: only the first to take a job runs it.
    void begin_processing_takes_only_queued_jobs_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("taken");
        QTest::newRow("queued") << JobStatus::QUEUED << true;
        QTest::newRow("processing") << JobStatus::PROCESSING << false;
        QTest::newRow("cancelled") << JobStatus::CANCELLED << false;
        QTest::newRow("completed") << JobStatus::COMPLETED << false;
        QTest::newRow("failed") << JobStatus::FAILED << false;
    }
    void begin_processing_takes_only_queued_jobs() {
        QFETCH(JobStatus, status);
        QFETCH(bool, taken);
        QueueManager q;
        const QUuid id = q.add_job(job_named("a.mp4"));
        q.update_job_status(id, status);
        // Copied after the status was set, because setting PROCESSING stamps started_at. A refused
        // call must leave that stamp as it was.
        const MuxJob before = *q.get_job(id);
        Recorder rec;
        q.register_callback(&rec);
        const std::optional<QueueManager::RunToken> run = q.begin_processing(id);
        QCOMPARE(run.has_value(), taken);
        QCOMPARE(q.get_job(id)->status, taken ? JobStatus::PROCESSING : status);
        QCOMPARE(rec.events.size(), taken ? 1 : 0);
        if (!taken)
            QCOMPARE(q.get_job(id)->started_at, before.started_at);
        // The check on run comes first, since a refused call gives an empty optional that must not
        // be dereferenced. A taken job must at once be held by the token just returned.
        QCOMPARE(run && q.holds_job(id, *run), taken);
        QVERIFY(!q.begin_processing(id)); // a second worker never takes it again
        QVERIFY(!q.begin_processing(QUuid::createUuid()));
    }

    // How a run ended is recorded only while that run holds the job. A cancel that lands while
    // MP4Box is finishing must not turn into COMPLETED (the soak storm once saw exactly that),
    // and a run whose MP4Box outlived the cancel must not overwrite what came after it: a
    // retry, or a later run of the same job.
    void end_processing_records_only_the_holding_run_data() {
        // Lists, as words separated by spaces, what happens between the start of the run and its
        // end. For "cancel retry begin" the job goes CANCELLED, QUEUED, PROCESSING under a new
        // token, so the first run's FAILED is refused and the status stays PROCESSING.
        QTest::addColumn<QString>("since");
        QTest::addColumn<JobStatus>("outcome");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<JobStatus>("status");
        QTest::newRow("still held, completed")
            << "" << JobStatus::COMPLETED << true << JobStatus::COMPLETED;
        QTest::newRow("still held, failed") << "" << JobStatus::FAILED << true << JobStatus::FAILED;
        QTest::newRow("cancelled, completed")
            << "cancel" << JobStatus::COMPLETED << false << JobStatus::CANCELLED;
        QTest::newRow("cancelled, failed")
            << "cancel" << JobStatus::FAILED << false << JobStatus::CANCELLED;
        QTest::newRow("cancelled then retried")
            << "cancel retry" << JobStatus::FAILED << false << JobStatus::QUEUED;
        QTest::newRow("retried and taken by a new run")
            << "cancel retry begin" << JobStatus::FAILED << false << JobStatus::PROCESSING;
        // The status alone looks right for a running job, yet the old token must be refused:
        // holding a job depends on the token, and a status set from outside ends the hold.
        QTest::newRow("set by hand, even to PROCESSING")
            << "processing" << JobStatus::COMPLETED << false << JobStatus::PROCESSING;
        QTest::newRow("already recorded")
            << "fail" << JobStatus::COMPLETED << false << JobStatus::FAILED;
    }
    void end_processing_records_only_the_holding_run() {
        QFETCH(QString, since);
        QFETCH(JobStatus, outcome);
        QFETCH(bool, recorded);
        QFETCH(JobStatus, status);
        QueueManager q;
        const QUuid id = q.add_job(job_named("a.mp4"));
        // Can be dereferenced directly because a job just added is QUEUED, which
        // begin_processing() accepts.
        const QueueManager::RunToken run = *q.begin_processing(id);
        std::optional<QueueManager::RunToken> later;
        // With SkipEmptyParts an empty text gives no steps at all instead of one empty step.
        for (const QString& step : since.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == "cancel")
                q.cancel_job(id);
            else if (step == "retry")
                QVERIFY(q.retry_job(id));
            else if (step == "begin")
                later = q.begin_processing(id);
            else if (step == "processing")
                q.update_job_status(id, JobStatus::PROCESSING);
            else if (step == "fail")
                QVERIFY(q.end_processing(id, run, JobStatus::FAILED, QStringLiteral("first")));
        }
        // Sets a known value without a token, before the recorder listens. Afterwards 55 means the
        // run's update was taken and 10 that it was refused, whatever the earlier steps did to the
        // progress.
        q.update_job_progress(id, 10.0);
        Recorder rec;
        q.register_callback(&rec);
        // The stale run's progress is refused as its outcome is.
        QCOMPARE(q.update_run_progress(id, run, 55.0, QStringLiteral("Importing")), recorded);
        QCOMPARE(q.get_job(id)->progress, recorded ? 55.0 : 10.0);
        QCOMPARE(q.end_processing(id, run, outcome, QStringLiteral("MP4Box exited with code 1")),
                 recorded);
        const MuxJob job = *q.get_job(id);
        QCOMPARE(job.status, status);
        // An empty optional compares unequal to a text, so this covers jobs without a message as
        // well as the "already recorded" row, where "first" must survive.
        QCOMPARE(job.error_message == QStringLiteral("MP4Box exited with code 1"), recorded);
        // One event for the progress and one for the final status; a stale run must cause neither.
        QCOMPARE(rec.events.size(), recorded ? 2 : 0);
        // Holds in every row: either the token was stale already, or end_processing() just ended
        // its hold. A token can record one outcome at most.
        QVERIFY(!q.holds_job(id, run));
        if (later) {
            // The new run still records its own outcome.
            QVERIFY(q.holds_job(id, *later));
            QVERIFY(q.end_processing(id, *later, JobStatus::COMPLETED));
            QCOMPARE(q.get_job(id)->status, JobStatus::COMPLETED);
        }
        QVERIFY(!q.end_processing(QUuid::createUuid(), run, outcome));
    }

    // A failure before any run took the job (no MP4Box to start) only fails a waiting job.
    void fail_queued_only_fails_a_waiting_job_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("queued") << JobStatus::QUEUED << true;
        QTest::newRow("taken by a run") << JobStatus::PROCESSING << false;
        QTest::newRow("cancelled") << JobStatus::CANCELLED << false;
        QTest::newRow("completed") << JobStatus::COMPLETED << false;
    }
    void fail_queued_only_fails_a_waiting_job() {
        QFETCH(JobStatus, status);
        QFETCH(bool, recorded);
        QueueManager q;
        const QUuid id = q.add_job(job_named("a.mp4"));
        // Takes the job as a worker does, so that a run really holds it, instead of setting the
        // status from outside.
        if (status == JobStatus::PROCESSING)
            QVERIFY(q.begin_processing(id));
        else
            q.update_job_status(id, status);
        QCOMPARE(q.fail_queued(id, QStringLiteral("MP4Box not found")), recorded);
        QCOMPARE(q.get_job(id)->status, recorded ? JobStatus::FAILED : status);
        QCOMPARE(q.get_job(id)->error_message.has_value(), recorded);
        QVERIFY(!q.fail_queued(QUuid::createUuid(), QStringLiteral("MP4Box not found")));
    }

    // A program stopped in the middle of a job puts it back where it stood, as never started;
    // a run that ended first keeps its outcome.
    void put_back_only_takes_a_running_job_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("put_back");
        QTest::newRow("running") << JobStatus::PROCESSING << true;
        QTest::newRow("queued") << JobStatus::QUEUED << false;
        QTest::newRow("completed") << JobStatus::COMPLETED << false;
        QTest::newRow("failed") << JobStatus::FAILED << false;
        QTest::newRow("cancelled") << JobStatus::CANCELLED << false;
    }
    void put_back_only_takes_a_running_job() {
        QFETCH(JobStatus, status);
        QFETCH(bool, put_back);
        QueueManager q;
        const QUuid id = q.add_job(job_named("a.mp4"));
        // With a single job the check for the first place would pass in any case. The second job
        // makes it fail if put_back() moves the job to the end.
        q.add_job(job_named("b.mp4"));
        std::optional<QueueManager::RunToken> run;
        // This row needs a token and some progress, so the test can show that put_back() ends the
        // hold and sets 42 back to 0. The other rows never start a run.
        if (status == JobStatus::PROCESSING) {
            run = q.begin_processing(id);
            QVERIFY(run);
            QVERIFY(q.update_run_progress(id, *run, 42.0));
        } else {
            q.update_job_status(id, status);
        }
        QCOMPARE(q.put_back(id), put_back);
        const MuxJob job = *q.get_job(id);
        QCOMPARE(job.status, put_back ? JobStatus::QUEUED : status);
        QCOMPARE(q.get_all_jobs().front().job_id, id); // where it stood
        if (put_back) {
            QVERIFY(!job.started_at);
            QCOMPARE(job.progress, 0.0);
            // The run is over: what it would still record is not recorded.
            QVERIFY(!q.holds_job(id, *run));
            QVERIFY(!q.end_processing(id, *run, JobStatus::COMPLETED));
            QCOMPARE(q.get_job(id)->status, JobStatus::QUEUED);
            // A job put back is an ordinary waiting job again. If a trace of the old run still
            // blocked it, it would stay QUEUED for good.
            QVERIFY(q.begin_processing(id)); // a later run takes it
        }
    }

    // Remove and Delete leave a running job alone, also when a worker took it since the row
    // was selected: the check and the removal are one step.
    void remove_if_not_processing_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("removed");
        QTest::newRow("queued") << JobStatus::QUEUED << true;
        QTest::newRow("processing") << JobStatus::PROCESSING << false;
        QTest::newRow("completed") << JobStatus::COMPLETED << true;
        QTest::newRow("failed") << JobStatus::FAILED << true;
        QTest::newRow("cancelled") << JobStatus::CANCELLED << true;
    }
    void remove_if_not_processing() {
        QFETCH(JobStatus, status);
        QFETCH(bool, removed);
        auto store = std::make_unique<MemoryStore>();
        MemoryStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        const QUuid id = q.add_job(job_named("a.mp4"));
        q.add_job(job_named("b.mp4"));
        // No token exists here, so PROCESSING alone must be enough to protect the job.
        q.update_job_status(id, status);
        QCOMPARE(q.remove_if_not_processing(id), removed);
        QCOMPARE(q.get_job(id).has_value(), !removed);
        // Memory and store have to agree: a row left behind would bring the job back at the next
        // load, and a row deleted for a refused removal would lose it.
        QCOMPARE(s->rows.count(id), removed ? 0u : 1u);
        QCOMPARE(outputs(q.get_all_jobs()),
                 removed ? QStringList{"b.mp4"} : (QStringList{"a.mp4", "b.mp4"}));
        QCOMPARE(s->stored_order(), outputs(q.get_all_jobs()));
        QVERIFY(!q.remove_if_not_processing(QUuid::createUuid()));
    }

    // A selection goes in one call and one store transaction, whatever its size: a running job
    // in it stays, and the rows left are renumbered in that same call.
    void remove_unless_processing_data() {
        // Numbers are indexes into the six jobs, and -1 stands for an id the queue doesn't know.
        // The jobs are named after their index, so the "left" column can be read the same way.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("store_calls");
        // Jobs 0..5: QUEUED, PROCESSING, COMPLETED, FAILED, CANCELLED, QUEUED.
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5} << QStringList{"1"} << 1;
        QTest::newRow("scattered, last first")
            << QList<int>{5, 2, 0} << QStringList{"1", "3", "4"} << 1;
        QTest::newRow("a job twice")
            << QList<int>{3, 3} << QStringList{"0", "1", "2", "4", "5"} << 1;
        // Nothing can be removed here, so the store must not be called at all, not even with an
        // empty list.
        QTest::newRow("only the running job")
            << QList<int>{1} << QStringList{"0", "1", "2", "3", "4", "5"} << 0;
        QTest::newRow("unknown ids")
            << QList<int>{-1, -1} << QStringList{"0", "1", "2", "3", "4", "5"} << 0;
    }
    void remove_unless_processing() {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, left);
        QFETCH(int, store_calls);
        // Counts the calls and then does the normal work. MemoryStore declares no replace_rows()
        // of its own, so the call reaches the one inherited from QueueStore. The count starts with
        // the store, so the rows expecting 0 also need adds and status updates to stay off this
        // path.
        struct CountingStore : MemoryStore {
            int removals = 0;
            void replace_rows(const QList<QUuid>& ids,
                              const std::vector<std::pair<const MuxJob*, int>>& rows) override {
                ++removals;
                MemoryStore::replace_rows(ids, rows);
            }
        };
        auto store = std::make_unique<CountingStore>();
        CountingStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        QList<QUuid> ids;
        for (const char* name : {"0", "1", "2", "3", "4", "5"})
            ids << q.add_job(job_named(name));
        q.update_job_status(ids[1], JobStatus::PROCESSING);
        q.update_job_status(ids[2], JobStatus::COMPLETED);
        q.update_job_status(ids[3], JobStatus::FAILED);
        q.update_job_status(ids[4], JobStatus::CANCELLED);
        QList<QUuid> selection;
        QList<QUuid> expected_removed;
        for (int i : selected) {
            selection << (i < 0 ? QUuid::createUuid() : ids[i]);
            // Builds the expected result in the order of the selection, not of the queue: 5, 2, 0
            // gives those three ids in that order. Unknown ids and the running job 1 are left out,
            // and 3, 3 gives one id.
            if (i >= 0 && i != 1 && !expected_removed.contains(ids[i]))
                expected_removed << ids[i];
        }
        QCOMPARE(q.remove_unless_processing(selection), expected_removed);
        QCOMPARE(s->removals, store_calls);
        QCOMPARE(outputs(q.get_all_jobs()), left);
        QCOMPARE(s->rows.size(), size_t(left.size()));
        QCOMPARE(s->stored_order(), left);
    }

    void clear_completed_keeps_active_jobs_in_order() {
        auto store = std::make_unique<MemoryStore>();
        MemoryStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        QList<QUuid> ids;
        for (const char* name : {"1", "2", "3", "4", "5", "6"})
            ids << q.add_job(job_named(name));
        q.update_job_status(ids[0], JobStatus::COMPLETED);
        q.update_job_status(ids[1], JobStatus::PROCESSING);
        q.update_job_status(ids[2], JobStatus::FAILED);
        q.update_job_status(ids[4], JobStatus::CANCELLED);
        // Job "6" was started and then set back to QUEUED, so it may carry a start time. It must
        // count as waiting by its status and survive the clearing.
        q.update_job_status(ids[5], JobStatus::PROCESSING);
        q.update_job_status(ids[5], JobStatus::QUEUED);
        Recorder rec;
        q.register_callback(&rec);
        q.clear_completed();
        QCOMPARE(outputs(q.get_all_jobs()), (QStringList{"2", "4", "6"}));
        QCOMPARE(outputs(q.get_queued_jobs()), (QStringList{"4", "6"}));
        QCOMPARE(s->rows.size(), size_t(3));
        // The filter matches part of the text, so "delete_completed" would count too. Exactly 3
        // means one delete for each of "1", "3" and "5" and no bulk delete.
        QCOMPARE(s->calls.filter(QStringLiteral("delete")).size(), 3); // the finished rows
        QCOMPARE(s->stored_order(), outputs(q.get_all_jobs()));
        // Clearing tells listeners nothing, so a view that shows the list has to refresh itself
        // after the call.
        QVERIFY(rec.events.isEmpty());
    }

    // A removal writes no other row: the gap it leaves is kept, and a job added next goes
    // behind the last position in use, never onto a position another row still carries.
    void removal_leaves_a_gap_behind() {
        auto store = std::make_unique<MemoryStore>();
        MemoryStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        const QUuid first = q.add_job(job_named("1"));
        q.add_job(job_named("2"));
        const QUuid third = q.add_job(job_named("3"));
        q.remove_job(third);
        // Job "2" is now the only one left, with free positions around it. Its row must not be
        // rewritten to close them.
        q.remove_job(first);
        QCOMPARE(s->calls.last(), QStringLiteral("delete"));
        QCOMPARE(s->calls.filter(QStringLiteral("save")).size(), 3); // the adds alone
        const QUuid fourth = q.add_job(job_named("4"));
        QCOMPARE(s->rows[fourth].position, 3);
        q.update_job_status(fourth, JobStatus::FAILED);
        // A retry is a move to the end: the job goes from position 3 to 4 although it was last
        // already, and the order "2", "4" stays.
        QVERIFY(q.retry_job(fourth));
        QCOMPARE(s->rows[fourth].position, 4); // to the end again
        QCOMPARE(s->stored_order(), (QStringList{"2", "4"}));
        q.remove_job(QUuid::createUuid()); // unknown id still asks the store
        QCOMPARE(s->calls.last(), QStringLiteral("delete"));
    }

    // A store that cannot write (full disk, read-only folder): memory wins, listeners hear of
    // the change and once of the failure, and the file catches up at the next write that works.
    void failed_saves_keep_memory_and_catch_up() {
        auto store = std::make_unique<MemoryStore>();
        MemoryStore* s = store.get();
        QueueManager q;
        q.enable_persistence(std::move(store));
        Recorder rec;
        q.register_callback(&rec);
        const QUuid id = q.add_job(job_named("a.mp4"));
        const QUuid done = q.add_job(job_named("done.mp4"));
        // Finished and stored while writes still work, so its row is in the store when the delete
        // fails later. That row is the one that must not linger.
        q.update_job_status(done, JobStatus::COMPLETED);
        s->fail_saves = true;
        s->fail_deletes = true;
        rec.events.clear();
        q.update_job_status(id, JobStatus::PROCESSING);
        const QUuid second = q.add_job(job_named("b.mp4"));
        // The delete fails, but the job is gone from memory, so the queue has to remember that a
        // deletion is owed. Listeners hear nothing more, as this failure belongs to the episode
        // already reported.
        q.clear_completed();
        QCOMPARE(q.get_job(id)->status, JobStatus::PROCESSING);
        QVERIFY(q.get_job(second));
        QVERIFY(!q.get_job(done));
        QCOMPARE(rec.events,
                 (QStringList{"status a.mp4 PROCESSING", "save failed: disk full", "added b.mp4"}));
        QCOMPARE(s->rows[id].job.status, JobStatus::QUEUED); // the file is behind...
        s->fail_saves = false;
        s->fail_deletes = false;
        // The store works again, yet the row stays behind, because a progress update does not
        // count as a write that could carry the owed rows along.
        q.update_job_progress(id, 50.0); // progress is never saved
        QCOMPARE(s->rows[id].job.status, JobStatus::QUEUED);
        // This one save must bring three things up to date: a.mp4 with its new status, b.mp4 that
        // was never stored, and the delete of done.mp4. Two rows are left.
        q.update_job_status(id, JobStatus::COMPLETED);
        // ...until the next write that works brings every owed row.
        QCOMPARE(s->rows.size(), size_t(2));
        QCOMPARE(s->rows[id].job.status, JobStatus::COMPLETED);
        QCOMPARE(s->stored_order(), outputs(q.get_all_jobs()));
        QVERIFY(!s->rows.count(done));
        // A new episode is reported again.
        s->fail_saves = true;
        q.update_job_status(second, JobStatus::CANCELLED);
        // The events were cleared before the first failure, so 2 is one report per episode. The
        // successful write in between is what allows the second report.
        QCOMPARE(rec.events.filter("save failed").size(), 2);
    }

    void loads_stored_jobs_in_order_with_zero_progress() {
        auto store = std::make_unique<MemoryStore>();
        for (int i = 0; i < 3; ++i) {
            StoredJob row;
            row.job_id = QUuid::createUuid();
            row.data.output_file = QStringLiteral("out%1.mp4").arg(i);
            // The middle row is the one a stopped program leaves behind. Placing it between two
            // waiting jobs also shows that turning it into FAILED doesn't move it.
            row.data.status = i == 1 ? JobStatus::PROCESSING : JobStatus::QUEUED;
            row.data.created_at =
                *LocalDateTime::parse(QStringLiteral("2025-03-04T15:06:07.000001"));
            row.position = i;
            store->to_load.push_back(row);
        }
        MemoryStore* s = store.get();
        QueueManager q;
        Recorder rec;
        q.register_callback(&rec);
        // The recorder is registered before this call, so an event sent while loading would be
        // caught. Loading must be silent.
        q.enable_persistence(std::move(store));
        const auto jobs = q.get_all_jobs();
        QCOMPARE(outputs(jobs), (QStringList{"out0.mp4", "out1.mp4", "out2.mp4"}));
        QCOMPARE(jobs[1].status, JobStatus::FAILED); // its run was cut off
        QCOMPARE(jobs[1].progress, 0.0);
        QCOMPARE(outputs(q.get_queued_jobs()), (QStringList{"out0.mp4", "out2.mp4"}));
        QVERIFY(rec.events.isEmpty());
        // Only what loading changed is written back.
        QCOMPARE(s->calls, QStringList{"save out1.mp4 FAILED 1"});
        q.remove_job(jobs[1].job_id);
        QCOMPARE(q.get_all_jobs().size(), size_t(2));
    }

    // The same id in two rows (one with braces, say): the later row's job, in the first one's
    // place.
    void repeated_stored_id_keeps_its_first_place() {
        auto store = std::make_unique<MemoryStore>();
        const QUuid repeated = QUuid::createUuid();
        for (const auto& [id, output] :
             {std::pair{repeated, "first.mp4"}, std::pair{QUuid::createUuid(), "other.mp4"},
              std::pair{repeated, "again.mp4"}}) {
            StoredJob row;
            row.job_id = id;
            row.data.output_file = QString::fromLatin1(output);
            // The size before the push gives positions 0, 1 and 2. The repeated id sits at 0 and
            // 2, with another job between them, so first and last place can be told apart.
            row.position = int(store->to_load.size());
            store->to_load.push_back(row);
        }
        QueueManager q;
        q.enable_persistence(std::move(store));
        QCOMPARE(outputs(q.get_all_jobs()), (QStringList{"again.mp4", "other.mp4"}));
    }

    // Workers and the page hammer the queue while a listener reads it: no reader may ever see
    // a job whose status and timestamps disagree, or a list that misses a job it just announced.
    void concurrent_use_never_shows_half_changed_jobs() {
        QueueManager q;
        // Problems are counted instead of checked on the spot: a failing QCOMPARE merely returns
        // from the function it stands in, which inside a callback or a worker would not end the
        // test. The counter is atomic as several threads may raise it.
        std::atomic<int> bad{0};
        std::atomic<bool> stop{false};

        // Calls back into the queue from inside its callbacks. A queue that called listeners while
        // holding a lock that can't be taken twice would hang here, so this test also guards
        // against that.
        class Reader : public QueueCallback {
        public:
            Reader(QueueManager& q, std::atomic<int>& bad) : q(q), bad(bad) {}
            // Checks every job in the list, not just the announced one, so a half-made change by
            // another thread is caught as well.
            void check(const MuxJob& announced, bool must_be_listed) {
                bool seen = false;
                for (const MuxJob& j : q.get_all_jobs()) {
                    seen = seen || j.job_id == announced.job_id;
                    if (j.status == JobStatus::PROCESSING && !j.started_at)
                        ++bad;
                    if (is_finished_status(j.status) && !j.completed_at)
                        ++bad;
                    if (j.progress < 0.0 || j.progress > 100.0)
                        ++bad;
                }
                if (must_be_listed && !seen)
                    ++bad;
            }
            // A finished job may already be cleared by the time its news is read; a new one may
            // not.
            void on_job_added(const MuxJob& j) override { check(j, true); }
            void on_job_status_changed(const MuxJob& j) override { check(j, false); }
            void on_job_progress(const MuxJob& j, double, const QString&) override {
                // Looks at the announced copy and skips jobs that are gone by now. It fetches one
                // job instead of the whole list, as progress comes far more often than other news.
                if (q.get_job(j.job_id) && (j.status == JobStatus::PROCESSING && !j.started_at))
                    ++bad;
            }
            QueueManager& q;
            std::atomic<int>& bad;
        } reader(q, bad);
        q.register_callback(&reader);

        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The queue is shared by reference, but t is copied: the loop changes it while the
            // thread is running, and it is part of the job's name.
            threads.emplace_back([&q, t] {
                for (int i = 0; i < 300; ++i) {
                    const QUuid id = q.add_job(job_named(QStringLiteral("%1-%2").arg(t).arg(i)));
                    q.update_job_status(id, JobStatus::PROCESSING);
                    for (int p = 0; p <= 100; p += 25)
                        q.update_job_progress(id, p, QStringLiteral("Importing"));
                    // Each thread ends 100 of its 300 jobs as CANCELLED, 100 as COMPLETED and 100
                    // as FAILED. No job stays active, which is what lets the queue be empty at the
                    // end.
                    if (i % 3 == 0)
                        q.cancel_job(id);
                    else
                        q.update_job_status(id,
                                            i % 3 == 1 ? JobStatus::COMPLETED : JobStatus::FAILED,
                                            QStringLiteral("x"));
                }
            });
        }
        // Removes finished jobs the whole time, so readers meet a list that shrinks while others
        // add to it.
        std::thread clearer([&] {
            while (!stop)
                q.clear_completed();
        });
        // The workers end first, so clearing goes on for as long as jobs are added. The flag must
        // be set before joining the clearer, whose loop would otherwise not end. The reader is
        // unregistered when no thread uses the queue any more.
        for (auto& th : threads)
            th.join();
        stop = true;
        clearer.join();
        q.unregister_callback(&reader);
        QCOMPARE(bad.load(), 0);
        // Takes the jobs that finished after the clearer's last pass. Anything still listed
        // afterwards was lost in an unfinished state.
        q.clear_completed();
        QVERIFY(q.get_all_jobs().empty());
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQueueManager)
#include "test_queue_manager.moc"
