// Reordering the queue and putting finished jobs back: the order in memory, in the store and
// after a restart, and what a retried job keeps of its earlier run.
#include "core/errors.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace quillane;

namespace {

// Drives a QueueManager through adds, moves, status changes, removals and retries, then compares
// the resulting order as a string of one-letter job names. Tests that cover storage do this inside
// an inner scope, so the manager and its store are destroyed before a second manager loads the
// same database file. Short scripts, run one step at a time, describe the longer histories, with a
// map from letters to job ids shared between the steps. A counting callback and a store that can
// be made to fail show how often listeners are told and how many positions are written.
class Reorders : public QueueCallback {
public:
    // Counts notifications, not moved jobs: retrying two failed jobs in one call is expected to
    // add 1.
    int reordered = 0;
    int status_changes = 0;
    int save_failures = 0;
    void on_queue_reordered() override { ++reordered; }
    void on_job_status_changed(const MuxJob&) override { ++status_changes; }
    void on_save_failed(const QString&) override { ++save_failures; }
};

// The real store, whose order writes fail while `failing` is set (a lock held too long), and
// which counts the positions it is given.
class FlakyOrderStore : public QueueStorage {
public:
    using QueueStorage::QueueStorage;
    // Read at the time of the write, so a test can switch it on and off through a plain pointer
    // after the queue has taken ownership of the store.
    bool failing = false;
    // Counts job/position pairs rather than calls, and leaves out writes that threw, because the
    // check on `failing` comes first.
    qsizetype positions_given = 0;
    void save_positions(const QList<QPair<QUuid, int>>& positions) override {
        if (failing)
            throw QuillaneError(QStringLiteral("database is locked"));
        positions_given += positions.size();
        QueueStorage::save_positions(positions);
    }
};

// The output file serves as the job's label, which names() later reads back. A job already has its
// id here, before any queue sees it; run_step relies on that for jobs added at once.
MuxJob job_named(const QString& out) {
    MuxJob job;
    job.output_file = out;
    return job;
}

// Joins the labels without a separator, so jobs c, a, b give "cab". This is unambiguous as long as
// labels are single letters. An empty queue gives an empty string.
QString names(const std::vector<MuxJob>& jobs) {
    QString out;
    for (const MuxJob& job : jobs)
        out += job.output_file;
    return out;
}

// Jobs "a", "b", ... in that order; an upper-case letter in `statuses` marks a job that is no
// longer QUEUED (COMPLETED).
QList<QUuid> fill(QueueManager& queue, const QString& statuses) {
    // The ids keep the order of the string, so ids[i] belongs to letter i even after the queue has
    // been reordered.
    QList<QUuid> ids;
    for (QChar c : statuses) {
        // The label is stored in lower case whatever the status: "aBcd" reads back as "abcd", with
        // b completed. Expected orders are therefore written in lower case.
        const QUuid id = queue.add_job(job_named(c.toLower()));
        if (c.isUpper())
            queue.update_job_status(id, JobStatus::COMPLETED);
        ids << id;
    }
    return ids;
}

// Runs one step of a queue script on the jobs named by single letters (`ids` maps them):
//   +abc  add a, b, c        *abc  add a, b, c at once (one store transaction)
//   -b    remove b           =ab  a, b COMPLETED    !a  a FAILED
//   >a    a PROCESSING       xa  cancel a          ra   retry a           ^c  c to the top
//   va    a to the bottom    ua   a one up          da   a one down        clear  clear completed
void run_step(QueueManager& queue, QHash<QChar, QUuid>& ids, const QString& step) {
    // Must come before the split into operation and letters: taken as a step, "clear" would be the
    // unknown operation 'c' and fail the test.
    if (step == QLatin1String("clear")) {
        queue.clear_completed();
        return;
    }
    // A step needs at least one character here. An operation without letters does nothing.
    const QChar op = step.front();
    if (op == QLatin1Char('*')) {
        std::vector<MuxJob> jobs;
        for (QChar name : step.mid(1)) {
            jobs.push_back(job_named(name));
            // The id is noted before the list is moved into the queue, after which `jobs` can't be
            // read. Later steps on these letters work because the queue keeps the ids.
            ids.insert(name, jobs.back().job_id);
        }
        queue.add_jobs(std::move(jobs));
        return;
    }
    // One queue call per letter, left to right: "^ab" would put a on top and then b above it. The
    // letters of a move step are not moved as one block.
    for (QChar name : step.mid(1)) {
        // A letter not yet in the map gives a null id. The '+' step ignores this value and stores
        // a new one.
        const QUuid id = ids.value(name);
        switch (op.unicode()) {
        case '+':
            // Replaces an earlier id of the same letter, so a letter whose job was removed can be
            // used again for a new job.
            ids.insert(name, queue.add_job(job_named(name)));
            break;
        case '-':
            queue.remove_job(id);
            break;
        case '=':
            queue.update_job_status(id, JobStatus::COMPLETED);
            break;
        case '!':
            queue.update_job_status(id, JobStatus::FAILED, QStringLiteral("exit 1"));
            break;
        case '>':
            queue.update_job_status(id, JobStatus::PROCESSING);
            break;
        case 'x':
            queue.cancel_job(id);
            break;
        case 'r':
            queue.retry_job(id);
            break;
        case '^':
            queue.move_jobs({id}, 0);
            break;
        case 'v':
            // Any row past the end means the end, so a number larger than these short queues does
            // without asking for their length.
            queue.move_jobs({id}, 1000);
            break;
        case 'u':
        case 'd': {
            // Looked up afresh for each letter, since an earlier letter of the same step may have
            // shifted the rows.
            const std::vector<MuxJob> jobs = queue.get_all_jobs();
            const auto at = std::find_if(jobs.begin(), jobs.end(),
                                         [&](const MuxJob& job) { return job.job_id == id; });
            const int index = int(at - jobs.begin());
            // Rows refer to the order before the move. In "abcd", b is at index 1: up is row 0,
            // before a; down is row 3, before d, because row 2 would be b's own lower edge. The
            // first job going up gives -1 and the last going down gives size + 1, so a script can
            // also pass rows outside the queue.
            queue.move_jobs({id}, op == QLatin1Char('u') ? index - 1 : index + 2);
            break;
        }
        default:
            // QFAIL marks the test as failed and returns from this helper; it does not by itself
            // leave the test that called it.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// Call it after the manager that wrote the file is gone, so that the answer comes from the file
// alone. Enabling persistence on the empty manager is what loads the jobs, and both it and its
// store are closed again on return.
QString reopened_order(const QString& db) {
    QueueManager reopened;
    reopened.enable_persistence(std::make_unique<QueueStorage>(db));
    return names(reopened.get_all_jobs());
}

} // namespace

// Each private slot is a test that Qt finds by name. A slot ending in _data supplies the rows for
// the slot of the same name without that ending, which then runs once per row.
class TestQueueOrder : public QObject {
    Q_OBJECT

private slots:
    void move_jobs_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("moved");
        // The row to insert before, counted while the moved jobs are still in place: b to row 3 of
        // "abcd" lands before d and gives "acbd".
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("order");
        QTest::newRow("one to the top") << "abcd"
                                        << "c" << 0 << "cabd";
        QTest::newRow("one to the bottom") << "abcd"
                                           << "a" << 4 << "bcda";
        QTest::newRow("beyond the end is the end") << "abcd"
                                                   << "b" << 99 << "acdb";
        QTest::newRow("one up (before the row above)") << "abcd"
                                                       << "c" << 1 << "acbd";
        QTest::newRow("one down (before the row after next)") << "abcd"
                                                              << "b" << 3 << "acbd";
        // The ids are passed as d, b, yet b must come out first: a block keeps its queue order,
        // not the order of selection.
        QTest::newRow("two apart stand together, in queue order") << "abcde"
                                                                  << "db" << 0 << "bdace";
        // B is completed, so of the two chosen jobs just d moves and b stays between a and c. One
        // immovable job does not refuse the whole move.
        QTest::newRow("finished jobs do not move") << "aBcd"
                                                   << "bd" << 0 << "dabc";
        QTest::newRow("a queued job may pass a finished one") << "Abc"
                                                              << "c" << 0 << "cab";
        QTest::newRow("dropped on itself: nothing moves") << "abc"
                                                          << "b" << 1 << "abc";
    }
    void move_jobs() {
        QFETCH(QString, jobs);
        QFETCH(QString, moved);
        QFETCH(int, row);
        QFETCH(QString, order);
        QueueManager queue;
        Reorders heard;
        queue.register_callback(&heard);
        const QList<QUuid> ids = fill(queue, jobs);
        QList<QUuid> chosen;
        // The letters are looked up in lower case because `jobs` may mark completed ones in upper
        // case: b is found at index 1 of "aBcd".
        for (QChar c : moved)
            chosen << ids[jobs.toLower().indexOf(c)];
        const bool changed = queue.move_jobs(chosen, row);
        QCOMPARE(names(queue.get_all_jobs()), order);
        // The return value must say whether the order really changed, not whether the request was
        // valid. Listeners must hear of a change once and of an idle move not at all.
        QCOMPARE(changed, order != jobs.toLower());
        QCOMPARE(heard.reordered, changed ? 1 : 0);
    }

    // The worker takes the first QUEUED job of the queue order.
    void queued_jobs_follow_the_new_order() {
        QueueManager queue;
        const QList<QUuid> ids = fill(queue, "aBcd");
        // The full order is now "dabc"; leaving out the completed b gives the "dac" expected of
        // the queued jobs.
        queue.move_jobs({ids[3]}, 0);
        QCOMPARE(names(queue.get_queued_jobs()), QStringLiteral("dac"));
        QCOMPARE(queue.get_queued_jobs().front().job_id, ids[3]);
    }

    void order_survives_a_restart() {
        // Declared before the managers so that it is destroyed after them: the directory is
        // deleted once no store has the file open.
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        QList<QUuid> ids;
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            ids = fill(queue, "abcde");
            // A removal leaves a gap behind; the stored order must still hold.
            queue.remove_job(ids[0]);
            queue.move_jobs({ids[4]}, 0);
            // Removing a left "bcde", and moving e up made it "ebcd". Row 4 is the end of these
            // four jobs, so b goes last: "ecdb".
            queue.move_jobs({ids[1]}, 4);
            QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("ecdb"));
            // A status change writes its row again, at its stored position.
            queue.update_job_status(ids[2], JobStatus::PROCESSING);
        }
        QueueManager restarted;
        restarted.enable_persistence(std::make_unique<QueueStorage>(db));
        QCOMPARE(names(restarted.get_all_jobs()), QStringLiteral("ecdb"));
    }

    // Whatever happened to the queue, it comes back in the order it had.
    void order_after_reopening_is_the_order_before_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("order");
        // Clearing leaves x and y with the higher positions, such as 3 and 4. If z were numbered
        // by the queue's length, 2, it would come back before them.
        QTest::newRow("added after clearing finished jobs") << "+abcxy =abc clear +z"
                                                            << "xyz";
        // The last step is an operation: 'x' cancels job y. A cancelled job stays in the queue, so
        // the order remains "xy".
        QTest::newRow("cancelled after clearing") << "+abcxy =abc clear xy"
                                                  << "xy";
        QTest::newRow("added after a removal") << "+abc -a +d"
                                               << "bcd";
        QTest::newRow("status change after a removal") << "+abcd -b >d =d"
                                                       << "acd";
        QTest::newRow("removal after a move") << "+abcd ^d -a +e"
                                              << "dbce";
        QTest::newRow("move after a removal") << "+abcd -b ^d"
                                              << "dac";
        // Clearing leaves "bcde"; b fails and its retry sends it to the end, "cdeb"; f must then
        // be stored behind b's new position.
        QTest::newRow("retry after clearing") << "+abcde =a clear !b rb +f"
                                              << "cdebf";
        QTest::newRow("removed to the last job") << "+abc -ab +d xc"
                                                 << "cd";
        QTest::newRow("all cleared, then added") << "+ab =ab clear +cd"
                                                 << "cd";
        QTest::newRow("to the bottom after a removal") << "+abcd -a vb +e"
                                                       << "cdbe";
        QTest::newRow("added at once after a removal") << "+abc -b *def +g"
                                                       << "acdefg";
        QTest::newRow("added at once, then moved") << "*abc ^c -a"
                                                   << "cb";
    }
    void order_after_reopening_is_the_order_before() {
        QFETCH(QString, script);
        QFETCH(QString, order);
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        {
            // The scope closes the store before the file is read again. The order in memory is
            // checked first, which tells a wrong move apart from a wrongly stored one.
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            QHash<QChar, QUuid> ids;
            for (const QString& step : script.split(QLatin1Char(' ')))
                run_step(queue, ids, step);
            QCOMPARE(names(queue.get_all_jobs()), order);
        }
        QCOMPARE(reopened_order(db), order);
        // And again: loading writes nothing that changes it.
        QCOMPARE(reopened_order(db), order);
    }

    // Random scripts, reopened every few steps, with a fixed seed so a failure repeats.
    void order_survives_random_scripts() {
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        QRandomGenerator random(20261216);
        // A letter has at most one job in the queue at a time, so the queue holds at most 12 jobs
        // and names() stays unambiguous.
        const QString letters = QStringLiteral("abcdefghijkl");
        const QString ops = QStringLiteral("+-=!>xr^vud");
        // Kept across all rounds: a new manager loads the jobs with their old ids, so the letters
        // still find them.
        QHash<QChar, QUuid> ids;
        // Holds the queue order at the end of each round, not the script steps.
        QStringList steps;
        for (int round = 0; round < 20; ++round) {
            QString before;
            {
                QueueManager queue;
                queue.enable_persistence(std::make_unique<QueueStorage>(db));
                // The first round must find an empty queue; the condition also keeps last() from
                // being called on an empty list. Later rounds must find what the previous one
                // left.
                QCOMPARE(names(queue.get_all_jobs()), round == 0 ? QString() : steps.last());
                for (int i = 0; i < 12; ++i) {
                    const QChar name = letters[random.bounded(int(letters.size()))];
                    // May be replaced below. An unknown letter, or one whose job was removed or
                    // cleared, turns any operation into an add; '+' on a known job turns into a
                    // removal, so 2 of the 11 operations remove it.
                    QChar op = ops[random.bounded(int(ops.size()))];
                    // A letter is added once until it is removed; others act on known jobs.
                    if (!queue.get_job(ids.value(name)))
                        op = QLatin1Char('+');
                    else if (op == QLatin1Char('+'))
                        op = QLatin1Char('-');
                    // About one step in eight clears the completed jobs instead, dropping the
                    // operation and letter just drawn.
                    const QString step =
                        random.bounded(8) == 0 ? QStringLiteral("clear") : QString(op) + name;
                    run_step(queue, ids, step);
                }
                before = names(queue.get_all_jobs());
            }
            steps << before;
        }
        // The loop checks a round's order at the start of the next one, so the last round needs
        // its own check.
        QCOMPARE(reopened_order(db), steps.last());
    }

    // Whatever positions a file holds, a job added next goes after the jobs loaded: gaps (left
    // by removals) are kept; a position shared by two rows (a version that left removals'
    // rows alone) or one at the end of the numbers is renumbered at load.
    void job_added_after_loading_goes_last_data() {
        // 64 bits wide, because some rows hold values that the int positions of the store's own
        // interface can't express.
        QTest::addColumn<qint64>("x");
        QTest::addColumn<qint64>("y");
        QTest::newRow("gaps") << qint64(3) << qint64(7);
        // With equal positions the jobs must still load as x, y, and z must follow both.
        QTest::newRow("shared") << qint64(1) << qint64(1);
        QTest::newRow("negative") << qint64(-5) << qint64(-2);
        // One more than this position would overflow an int, so z can't simply take the next
        // number.
        QTest::newRow("the last number") << qint64(0) << qint64(std::numeric_limits<int>::max());
        // Another program (or a hand) may store any SQLite integer.
        QTest::newRow("beyond 32 bits") << qint64(0) << (qint64(1) << 32);
        // Cut down to 32 bits, this value would be 0, as would the one above. Positions have to be
        // compared at full width before they are brought into range.
        QTest::newRow("far below") << -(qint64(1) << 40) << qint64(5);
    }
    void job_added_after_loading_goes_last() {
        QFETCH(qint64, x);
        QFETCH(qint64, y);
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        {
            // Writes through the store without a manager, to give the two rows the known positions
            // 0 and 1. It is closed before the raw connection opens the file.
            QueueStorage storage(db);
            storage.save_job(job_named("x"), 0);
            storage.save_job(job_named("y"), 1);
        }
        {
            SqliteConnection connection(db);
            // One statement sets both rows, since CASE reads the old position of each. Two updates
            // in turn could confuse them: with x = 1, the first would move row 0 to 1 and the
            // second would then match both rows.
            connection.exec(QStringLiteral("UPDATE jobs SET queue_position = CASE queue_position "
                                           "WHEN 0 THEN %1 ELSE %2 END")
                                .arg(x)
                                .arg(y)
                                .toUtf8()
                                .constData());
        }
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            queue.add_job(job_named("z"));
        }
        QCOMPARE(reopened_order(db), QStringLiteral("xyz"));
    }

    // A move writes the positions of the moved jobs and of the fewest others, to the nearest gap
    // (the moved jobs leave one), in whichever direction is shorter; the order holds on reopening.
    void move_writes_few_positions_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("written");
        // With positions 0 to 7, f takes e's 4 and e takes the 5 that f left: two writes, and the
        // other six rows stay as they are.
        QTest::newRow("one up") << "+abcdefgh uf"
                                << "abcdfegh" << 2;
        QTest::newRow("one down") << "+abcdefgh dc"
                                  << "abdcefgh" << 2;
        // A position below the first job's is enough, so nothing else shifts. This is why
        // positions may become negative.
        QTest::newRow("to the top") << "+abcdefgh ^h"
                                    << "habcdefg" << 1;
        QTest::newRow("to the bottom") << "+abcdefgh va"
                                       << "bcdefgha" << 1;
        // Positions are a0 c2 d3 e4 f5 g6 h7. The gap at 1 is too far away to help; g and f
        // exchange 5 and 6.
        QTest::newRow("up, behind a removal") << "+abcdefgh -b ug"
                                              << "acdegfh" << 2;
        // Removing e frees position 4 between d at 3 and f at 5, so c fits there and d need not be
        // written.
        QTest::newRow("down, into a gap") << "+abcdefgh -e dc"
                                          << "abdcfgh" << 1;
        // The two moves to the top leave 4 and 5 free between d at 3 and g at 6. Shifting g down
        // to 5 lets d take 6, below h at 7: two writes.
        QTest::newRow("below the top twice, then one down") << "+abcdefgh ^e ^f dd"
                                                            << "feabcgdh" << 2;
    }
    void move_writes_few_positions() {
        QFETCH(QString, script);
        QFETCH(QString, order);
        QFETCH(int, written);
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        {
            auto store = std::make_unique<FlakyOrderStore>(db);
            // The queue owns the store after the move below; this pointer is valid just as long as
            // the queue lives, so the count is read inside the scope.
            FlakyOrderStore* counting = store.get();
            QueueManager queue;
            queue.enable_persistence(std::move(store));
            QHash<QChar, QUuid> ids;
            QStringList steps = script.split(QLatin1Char(' '));
            const QString last = steps.takeLast();
            for (const QString& step : std::as_const(steps))
                run_step(queue, ids, step);
            // Earlier steps may contain moves too, as in "^e ^f dd". The reset limits the count to
            // the last step.
            counting->positions_given = 0;
            run_step(queue, ids, last);
            QCOMPARE(names(queue.get_all_jobs()), order);
            QCOMPARE(counting->positions_given, qsizetype(written));
        }
        QCOMPARE(reopened_order(db), order);
    }

    // A move whose order could not be written is kept in memory and reaches the file with the
    // next change that can be written.
    void order_that_failed_to_save_is_written_later() {
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        {
            auto store = std::make_unique<FlakyOrderStore>(db);
            FlakyOrderStore* flaky = store.get();
            QueueManager queue;
            queue.enable_persistence(std::move(store));
            Reorders heard;
            queue.register_callback(&heard);
            const QList<QUuid> ids = fill(queue, "abc");
            // Set after the jobs are stored, so that the file holds "abc" and what is missing is
            // the new order alone.
            flaky->failing = true;
            // The move still succeeds: the store's exception does not reach the caller but arrives
            // as a single save failure, next to the usual reorder notice.
            QVERIFY(queue.move_jobs({ids[2]}, 0));
            QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("cab"));
            QCOMPARE(heard.reordered, 1);
            QCOMPARE(heard.save_failures, 1);
            flaky->failing = false;
            // Changes b, which was not the job moved. Its save must carry the outstanding order
            // along, or the file would still load as "abc".
            queue.update_job_status(ids[1], JobStatus::COMPLETED);
        }
        QueueManager restarted;
        restarted.enable_persistence(std::make_unique<QueueStorage>(db));
        QCOMPARE(names(restarted.get_all_jobs()), QStringLiteral("cab"));
    }

    // An edited job takes its original's place, unless a worker has taken the original.
    void replace_job_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QChar>("old_job");
        QTest::addColumn<QChar>("new_job");
        QTest::addColumn<JobStatus>("old_status");
        QTest::addColumn<QString>("order");
        // d leaves the end and stands where b was, and b is gone: four jobs become three, "adc".
        QTest::newRow("queued, in the middle")
            << "abcd" << QChar('b') << QChar('d') << JobStatus::QUEUED << "adc";
        QTest::newRow("completed, at the top")
            << "abcd" << QChar('a') << QChar('d') << JobStatus::COMPLETED << "dbc";
        // Taking a out from above shifts the rows, so c's old index 2 would be one too far; a must
        // stand between b and d.
        QTest::newRow("failed, the new job before it")
            << "abcd" << QChar('c') << QChar('a') << JobStatus::FAILED << "bad";
        QTest::newRow("cancelled, at the end")
            << "abcd" << QChar('d') << QChar('b') << JobStatus::CANCELLED << "acb";
        QTest::newRow("processing: refused")
            << "abcd" << QChar('b') << QChar('d') << JobStatus::PROCESSING << "abcd";
        QTest::newRow("unknown new job: refused")
            << "abcd" << QChar('b') << QChar('z') << JobStatus::QUEUED << "abcd";
        QTest::newRow("unknown old job: refused")
            << "abcd" << QChar('z') << QChar('d') << JobStatus::QUEUED << "abcd";
        QTest::newRow("itself: refused")
            << "abcd" << QChar('b') << QChar('b') << JobStatus::QUEUED << "abcd";
    }
    void replace_job() {
        QFETCH(QString, jobs);
        QFETCH(QChar, old_job);
        QFETCH(QChar, new_job);
        QFETCH(JobStatus, old_status);
        QFETCH(QString, order);
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            const QList<QUuid> ids = fill(queue, jobs);
            // A letter outside `jobs`, such as z, gets a random id that no job has. Each call
            // makes a new one, which is enough to stand for an unknown job.
            const auto id_of = [&](QChar c) {
                return jobs.contains(c) ? ids[jobs.indexOf(c)] : QUuid::createUuid();
            };
            if (old_status != JobStatus::QUEUED && jobs.contains(old_job))
                queue.update_job_status(id_of(old_job), old_status);
            Reorders heard;
            queue.register_callback(&heard);
            // A refusal is written in the table as an unchanged order, so the expected result
            // needs no column of its own.
            const bool replaced = order != jobs;
            QCOMPARE(queue.replace_job(id_of(old_job), id_of(new_job)), replaced);
            QCOMPARE(names(queue.get_all_jobs()), order);
            QCOMPARE(heard.reordered, replaced ? 1 : 0);
            // A successful replacement removes the original. After a refusal it must still be
            // there, unless it was unknown to begin with.
            QCOMPARE(queue.get_job(id_of(old_job)).has_value(),
                     !replaced && jobs.contains(old_job));
        }
        QCOMPARE(reopened_order(db), order);
    }

    void retry_puts_a_finished_job_back_at_the_end_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("retried");
        // Just failed and cancelled jobs can be retried; for the other three statuses the call
        // must return false and change nothing.
        QTest::newRow("failed") << JobStatus::FAILED << true;
        QTest::newRow("cancelled") << JobStatus::CANCELLED << true;
        QTest::newRow("completed") << JobStatus::COMPLETED << false;
        QTest::newRow("processing") << JobStatus::PROCESSING << false;
        QTest::newRow("queued") << JobStatus::QUEUED << false;
    }
    void retry_puts_a_finished_job_back_at_the_end() {
        QFETCH(JobStatus, status);
        QFETCH(bool, retried);
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        // Declared outside the scope because the same job is looked up again after the restart.
        QUuid id;
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            Reorders heard;
            queue.register_callback(&heard);
            // Added first, so that going to the end shows in the order: "abc" becomes "bca".
            id = queue.add_job(job_named("a"));
            fill(queue, "bc");
            // Gives the job the traces of a run, with progress at 37 and then an error text, so
            // that the checks after the retry have something to find cleared.
            queue.update_job_status(id, JobStatus::PROCESSING);
            queue.update_job_progress(id, 37.0);
            if (status != JobStatus::PROCESSING)
                queue.update_job_status(id, status, QStringLiteral("MP4Box exited with code 1"));
            // A copy taken before the retry, to compare the kept fields with.
            const MuxJob before = *queue.get_job(id);

            QCOMPARE(queue.retry_job(id), retried);
            QCOMPARE(heard.reordered, retried ? 1 : 0);
            const MuxJob after = *queue.get_job(id);
            // A refused retry must leave status, error text and place as they were; the test ends
            // here for those rows.
            if (!retried) {
                QCOMPARE(after.status, before.status);
                QCOMPARE(after.error_message, before.error_message);
                QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("abc"));
                return;
            }
            QCOMPARE(after.status, JobStatus::QUEUED);
            QVERIFY(!after.error_message);
            QVERIFY(!after.started_at);
            QVERIFY(!after.completed_at);
            QCOMPARE(after.progress, 0.0);
            // The creation time belongs to the job and not to a run, so it survives while start,
            // end, error and progress are reset.
            QCOMPARE(after.created_at, before.created_at);
            QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("bca"));
            QCOMPARE(queue.get_queued_jobs().back().job_id, id);
        }
        if (!retried)
            return;
        QueueManager restarted;
        restarted.enable_persistence(std::make_unique<QueueStorage>(db));
        QCOMPARE(names(restarted.get_all_jobs()), QStringLiteral("bca"));
        const MuxJob stored = *restarted.get_job(id);
        // The cleared fields must also reach the file; otherwise the old error and times would
        // return with the next start.
        QCOMPARE(stored.status, JobStatus::QUEUED);
        QVERIFY(!stored.error_message && !stored.started_at && !stored.completed_at);
    }

    void retry_all_failed_takes_only_failed_jobs() {
        QueueManager queue;
        Reorders heard;
        queue.register_callback(&heard);
        const QList<QUuid> ids = fill(queue, "abcde");
        queue.update_job_status(ids[0], JobStatus::FAILED, QStringLiteral("first"));
        queue.update_job_status(ids[1], JobStatus::CANCELLED);
        queue.update_job_status(ids[2], JobStatus::COMPLETED);
        queue.update_job_status(ids[3], JobStatus::FAILED, QStringLiteral("second"));
        // Drops anything counted during the setup, so the checks below see the retries alone.
        heard.reordered = 0;
        // Returns the number of jobs put back, a and d. Both go in one change, hence the single
        // notification.
        QCOMPARE(queue.retry_failed_jobs(), 2);
        QCOMPARE(heard.reordered, 1);
        // Put back in their queue order, behind the job that was still waiting.
        QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("bcead"));
        QCOMPARE(names(queue.get_queued_jobs()), QStringLiteral("ead"));
        QCOMPARE(queue.get_job(ids[1])->status, JobStatus::CANCELLED);
        // With no failed job left, the call returns 0 and sends no notification, so the count
        // stays at 1.
        QCOMPARE(queue.retry_failed_jobs(), 0);
        QCOMPARE(heard.reordered, 1);
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQueueOrder)
#include "test_queue_order.moc"
