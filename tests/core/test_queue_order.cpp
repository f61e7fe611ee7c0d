// Reordering the queue and putting finished jobs back: the order in memory, in the store and
// after a restart, and what a retried job keeps of its earlier run.
#include "core/errors.h"
#include "core/queue_manager.h"
#include "core/queue_storage.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {

class Reorders : public QueueCallback {
public:
    int reordered = 0;
    int status_changes = 0;
    int save_failures = 0;
    void on_queue_reordered() override { ++reordered; }
    void on_job_status_changed(const MuxJob&) override { ++status_changes; }
    void on_save_failed(const QString&) override { ++save_failures; }
};

// The real store, whose order writes fail while `failing` is set (a lock held too long).
class FlakyOrderStore : public QueueStorage {
public:
    using QueueStorage::QueueStorage;
    bool failing = false;
    void save_order(const QList<QUuid>& order) override {
        if (failing)
            throw QuillaneError(QStringLiteral("database is locked"));
        QueueStorage::save_order(order);
    }
};

MuxJob job_named(const QString& out) {
    MuxJob job;
    job.output_file = out;
    return job;
}

QString names(const std::vector<MuxJob>& jobs) {
    QString out;
    for (const MuxJob& job : jobs)
        out += job.output_file;
    return out;
}

// Jobs "a", "b", ... in that order; an upper-case letter in `statuses` marks a job that is no
// longer QUEUED (COMPLETED).
QList<QUuid> fill(QueueManager& queue, const QString& statuses) {
    QList<QUuid> ids;
    for (QChar c : statuses) {
        const QUuid id = queue.add_job(job_named(c.toLower()));
        if (c.isUpper())
            queue.update_job_status(id, JobStatus::COMPLETED);
        ids << id;
    }
    return ids;
}

} // namespace

class TestQueueOrder : public QObject {
    Q_OBJECT

private slots:
    void move_jobs_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("moved");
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
        QTest::newRow("two apart stand together, in queue order") << "abcde"
                                                                  << "db" << 0 << "bdace";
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
        for (QChar c : moved)
            chosen << ids[jobs.toLower().indexOf(c)];
        const bool changed = queue.move_jobs(chosen, row);
        QCOMPARE(names(queue.get_all_jobs()), order);
        QCOMPARE(changed, order != jobs.toLower());
        QCOMPARE(heard.reordered, changed ? 1 : 0);
    }

    // The worker takes the first QUEUED job of the queue order.
    void queued_jobs_follow_the_new_order() {
        QueueManager queue;
        const QList<QUuid> ids = fill(queue, "aBcd");
        queue.move_jobs({ids[3]}, 0);
        QCOMPARE(names(queue.get_queued_jobs()), QStringLiteral("dac"));
        QCOMPARE(queue.get_queued_jobs().front().job_id, ids[3]);
    }

    void order_survives_a_restart() {
        QTemporaryDir dir;
        const QString db = dir.filePath("queue.db");
        QList<QUuid> ids;
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            ids = fill(queue, "abcde");
            // A removal leaves stale positions behind; the stored order must still hold.
            queue.remove_job(ids[0]);
            queue.move_jobs({ids[4]}, 0);
            queue.move_jobs({ids[1]}, 4);
            QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("ecdb"));
            // A status change writes its row again, with its current index.
            queue.update_job_status(ids[2], JobStatus::PROCESSING);
        }
        QueueManager restarted;
        restarted.enable_persistence(std::make_unique<QueueStorage>(db));
        QCOMPARE(names(restarted.get_all_jobs()), QStringLiteral("ecdb"));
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
            flaky->failing = true;
            QVERIFY(queue.move_jobs({ids[2]}, 0));
            QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("cab"));
            QCOMPARE(heard.reordered, 1);
            QCOMPARE(heard.save_failures, 1);
            flaky->failing = false;
            queue.update_job_status(ids[1], JobStatus::COMPLETED);
        }
        QueueManager restarted;
        restarted.enable_persistence(std::make_unique<QueueStorage>(db));
        QCOMPARE(names(restarted.get_all_jobs()), QStringLiteral("cab"));
    }

    void retry_puts_a_finished_job_back_at_the_end_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("retried");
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
        QUuid id;
        {
            QueueManager queue;
            queue.enable_persistence(std::make_unique<QueueStorage>(db));
            Reorders heard;
            queue.register_callback(&heard);
            id = queue.add_job(job_named("a"));
            fill(queue, "bc");
            queue.update_job_status(id, JobStatus::PROCESSING);
            queue.update_job_progress(id, 37.0);
            if (status != JobStatus::PROCESSING)
                queue.update_job_status(id, status, QStringLiteral("MP4Box exited with code 1"));
            const MuxJob before = *queue.get_job(id);

            QCOMPARE(queue.retry_job(id), retried);
            QCOMPARE(heard.reordered, retried ? 1 : 0);
            const MuxJob after = *queue.get_job(id);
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
        heard.reordered = 0;
        QCOMPARE(queue.retry_failed_jobs(), 2);
        QCOMPARE(heard.reordered, 1);
        // Put back in their queue order, behind the job that was still waiting.
        QCOMPARE(names(queue.get_all_jobs()), QStringLiteral("bcead"));
        QCOMPARE(names(queue.get_queued_jobs()), QStringLiteral("ead"));
        QCOMPARE(queue.get_job(ids[1])->status, JobStatus::CANCELLED);
        QCOMPARE(queue.retry_failed_jobs(), 0);
        QCOMPARE(heard.reordered, 1);
    }
};

QTEST_GUILESS_MAIN(TestQueueOrder)
#include "test_queue_order.moc"
