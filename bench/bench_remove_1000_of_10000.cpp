// Removing a selection of 1,000 jobs spread over a stored queue of 10,000, as Delete on the queue
// table does: the time of the one queue call, the store's transaction included.

#include "bench_stored_jobs.h"
#include "bench_timing.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillane;

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.db"));
    bench::fill_queue_db(path, 10000);

    // Each round on a fresh copy, loaded beforehand: only the removal is timed.
    constexpr int rounds = 5;
    std::vector<qint64> times_ns;
    for (int round = 0; round < rounds; ++round) {
        const QString copy = dir.filePath(QStringLiteral("queue-%1.db").arg(round));
        if (!QFile::copy(path, copy))
            std::abort();
        QueueManager queue;
        queue.enable_persistence(std::make_unique<QueueStorage>(copy));
        QList<QUuid> selection;
        const std::vector<JobSummary> jobs = queue.get_job_summaries();
        // Every tenth job: removals all through the queue.
        for (std::size_t i = 0; i < jobs.size(); i += 10)
            selection << jobs[i].job_id;
        QElapsedTimer timer;
        timer.start();
        const QList<QUuid> removed = queue.remove_unless_processing(selection);
        times_ns.push_back(timer.nsecsElapsed());
        SqliteConnection db(copy);
        SqliteStatement count = db.prepare("SELECT count(*) FROM jobs");
        if (removed.size() != 1000 || !count.step() || count.integer(0) != 9000)
            std::abort();
    }
    const double ms = bench::median(times_ns) / 1e6;
    std::printf("  median of %d rounds\n", rounds);
    bench::report("remove_1000_of_10000_ms", ms, 200);
}
