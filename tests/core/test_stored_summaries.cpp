// The queue's summaries read without its tracks (quillane-cli list on a long queue): the same
// order and statuses the whole load gives, and nothing when a row would need the whole load.
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

// Both tests build the same small database, then read it with read_summaries. One compares the
// outcome with a QueueManager loaded from the same file; the other damages one row first and
// expects no summaries at all.
class TestStoredSummaries : public QObject {
    Q_OBJECT

    // Three jobs at positions 0..2, the middle one left PROCESSING as by a killed run.
    static QString three_jobs(const QTemporaryDir& dir) {
        const QString path = dir.filePath(QStringLiteral("queue.db"));
        // The storage lives until the method returns, so the callers open the file again and see
        // just what was saved.
        QueueStorage storage(path);
        for (int i = 0; i < 3; ++i) {
            MuxJob job;
            job.output_file = QStringLiteral("/out/%1.mp4").arg(i);
            // Saved directly through the storage, so the status reaches the file without a queue
            // that could change it.
            job.status = i == 1 ? JobStatus::PROCESSING : JobStatus::QUEUED;
            storage.save_job(job, i);
        }
        return path;
    }

private slots:
    void match_the_whole_load() {
        QTemporaryDir dir;
        const QString path = three_jobs(dir);
        // Read before the queue opens the file, so the summaries cannot rest on anything the whole
        // load might write back.
        const std::optional<std::vector<JobSummary>> summaries =
            QueueStorage(path).read_summaries();
        QVERIFY(summaries);

        QueueManager queue;
        // The queue takes ownership of its own storage on the same path.
        queue.enable_persistence(std::make_unique<QueueStorage>(path));
        const std::vector<JobSummary> loaded = queue.get_job_summaries();
        QCOMPARE(summaries->size(), loaded.size());
        for (size_t i = 0; i < loaded.size(); ++i) {
            QCOMPARE((*summaries)[i].job_id, loaded[i].job_id);
            QCOMPARE((*summaries)[i].status, loaded[i].status);
            QCOMPARE((*summaries)[i].output_file, loaded[i].output_file);
            QCOMPARE((*summaries)[i].has_error_message, loaded[i].has_error_message);
        }
        // The job was saved as PROCESSING, yet both ways report FAILED. The literal check matters:
        // the loop above would also pass if both gave the same wrong status.
        QCOMPARE((*summaries)[1].status, JobStatus::FAILED);
    }

    // Each statement damages one of the three rows, at a different position, so a single bad row
    // is enough to give up the whole result.
    void rows_that_need_the_whole_load_data() {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("id in braces") << QByteArray("UPDATE jobs SET job_id = '{' || job_id || "
                                                    "'}' WHERE queue_position = 2");
        QTest::newRow("unknown status")
            << QByteArray("UPDATE jobs SET status = 'PAUSED' WHERE queue_position = 0");
        // The summaries do not show tracks, but text that is not valid JSON must still be noticed.
        QTest::newRow("tracks not JSON")
            << QByteArray("UPDATE jobs SET audio_tracks = '[{' WHERE queue_position = 1");
    }
    void rows_that_need_the_whole_load() {
        QFETCH(QByteArray, damage);
        QTemporaryDir dir;
        const QString path = three_jobs(dir);
        {
            // The inner scope closes this connection before the storage opens the same file.
            SqliteConnection db(path);
            db.exec(damage.constData());
        }
        // The optional must be empty; a list with the bad row left out would be a failure.
        QVERIFY(!QueueStorage(path).read_summaries());
    }
};

QTEST_GUILESS_MAIN(TestStoredSummaries)
#include "test_stored_summaries.moc"
