// Loading 5,000 stored jobs through enable_persistence against a bare sqlite3 loop that reads
// the same rows column by column.

#include "bench_timing.h"
#include "core/queue_manager.h"
#include "core/queue_storage.h"
#include "core/utils/sqlite_connection.h"

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quillane;

namespace {

MuxJob typical_job() {
    const Language* eng = &Language::from_part3(QStringLiteral("eng"));
    const Language* jpn = &Language::from_part3(QStringLiteral("jpn"));
    MuxJob job;
    job.video =
        VideoState{QStringLiteral("/media/in/Show S01E01.mkv"), jpn, QStringLiteral("Main"), 0};
    job.audio_tracks = {AudioState{QStringLiteral("/media/in/Show S01E01.mkv"), jpn,
                                   QStringLiteral("Stereo"), 0, true, 2},
                        AudioState{QStringLiteral("/media/in/Show S01E01.en.aac"),
                                   eng,
                                   QStringLiteral("Dub"),
                                   -40,
                                   false,
                                   {}}};
    job.subtitle_tracks = {SubtitleState{QStringLiteral("/media/in/Show S01E01.en.srt"),
                                         eng,
                                         QStringLiteral("Full"),
                                         true,
                                         false,
                                         {}}};
    job.chapters = ChapterState{QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n"
                                               "CHAPTER02=00:01:30.000\nCHAPTER02NAME=Part A\n")};
    job.output_file = QStringLiteral("/media/out/Show S01E01_new.mp4");
    job.status = JobStatus::COMPLETED;
    job.started_at = LocalDateTime::now();
    job.completed_at = LocalDateTime::now();
    return job;
}

// One job saved the normal way, then copied 4,999 times under new random ids in one statement.
void fill(const QString& path) {
    QueueStorage(path).save_job(typical_job(), 0);
    SqliteConnection db(path);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
            "INSERT INTO jobs SELECT printf('%s-%s-4%s-8%s-%s', lower(hex(randomblob(4))), "
            "lower(hex(randomblob(2))), substr(lower(hex(randomblob(2))), 2), "
            "substr(lower(hex(randomblob(2))), 2), lower(hex(randomblob(6)))), video_state, "
            "audio_tracks, subtitle_tracks, chapters, output_file, status, error_message, "
            "created_at, started_at, completed_at, i FROM n, (SELECT * FROM jobs LIMIT 1)");
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.db"));
    fill(path);
    const QUuid last_id = QueueStorage(path).load_all_jobs().back().job_id;

    // Opening the store (schema check, one commit) is not part of the load: one store per round
    // is opened beforehand.
    constexpr int rounds = 9;
    std::vector<std::unique_ptr<QueueStorage>> stores;
    for (int i = 0; i < rounds + 1; ++i)
        stores.push_back(std::make_unique<QueueStorage>(path));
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
    bench::report("queue_load_5000", bench::median_ratio(rounds, ours, baseline), 4.0);
}
