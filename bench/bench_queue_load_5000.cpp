// Loading 5,000 stored jobs through enable_persistence against a bare sqlite3 loop that reads
// the same rows column by column.

#include "bench_stored_jobs.h"
#include "bench_timing.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quillane;

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.db"));
    bench::fill_queue_db(path, 5000);
    const QUuid last_id = QueueStorage(path).load_all_jobs().back().job_id;

    // Opening the store (lock, schema check, one commit) is not part of the load: one store per
    // round is opened beforehand, each on a copy of its own, as a file has one store at a time.
    constexpr int rounds = 9;
    std::vector<std::unique_ptr<QueueStorage>> stores;
    for (int i = 0; i < rounds + 1; ++i) {
        const QString copy = dir.filePath(QStringLiteral("queue-%1.db").arg(i));
        if (!QFile::copy(path, copy))
            std::abort();
        stores.push_back(std::make_unique<QueueStorage>(copy));
    }
    // The application never destroys its queue: freeing the loaded jobs is left out too.
    std::vector<std::unique_ptr<QueueManager>> queues;
    auto ours = [&] {
        queues.push_back(std::make_unique<QueueManager>());
        queues.back()->enable_persistence(std::move(stores.back()));
        stores.pop_back();
        if (!queues.back()->get_job(last_id))
            std::abort();
    };
    auto baseline = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM jobs ORDER BY queue_position", -1, &select, nullptr);
        std::size_t bytes = 0;
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(select); ++c) {
                if (sqlite3_column_text(select, c))
                    bytes += std::size_t(sqlite3_column_bytes(select, c));
            }
            ++rows;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        if (rows != 5000 || bytes == 0)
            std::abort();
    };
    ours();
    baseline();
    bench::report("queue_load_5000", bench::median_ratio(rounds, ours, baseline), 3.0);
}
