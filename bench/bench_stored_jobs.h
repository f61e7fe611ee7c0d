/*
 * Seeds a database in two passes. The first job goes through QueueStorage, so its columns are
 * filled the way the application fills them; a plain SqliteConnection then multiplies that row
 * inside SQLite, which spares building and saving each job in C++. The order matters, as the
 * second pass has nothing to copy until the first has saved its row.
 */
#pragma once

// A queue database filled with copies of one typical finished job, for the benchmarks that load
// stored jobs.

#include "core/queue/queue_storage.h"
#include "core/storage/sqlite_connection.h"

#include <QString>

namespace bench {

// Pairs tracks from the video's own file with a dub and subtitles from separate files, so list
// columns and optional values, both set and empty, are part of every copied row.
inline quillane::MuxJob typical_job() {
    using namespace quillane;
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

// One job saved the normal way, then copied count - 1 times under new random ids in one
// statement.
inline void fill_queue_db(const QString& path, int count) {
    // The temporary store is destroyed at the end of this statement, before the second connection
    // opens the same file.
    quillane::QueueStorage(path).save_job(typical_job(), 0);
    quillane::SqliteConnection db(path);
    // For count 1000, n runs from 1 to 999 and joins the saved job at 0. The first row of n comes
    // before the limit is tested, so count must be at least 2. The INSERT names no columns: the
    // SELECT must follow the order of the jobs table.
    db.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO jobs SELECT printf('%s-%s-4%s-8%s-%s', lower(hex(randomblob(4))), "
            "lower(hex(randomblob(2))), substr(lower(hex(randomblob(2))), 2), "
            "substr(lower(hex(randomblob(2))), 2), lower(hex(randomblob(6)))), video_state, "
            "audio_tracks, subtitle_tracks, chapters, output_file, status, error_message, "
            "created_at, started_at, completed_at, i, tags FROM n, (SELECT * FROM jobs LIMIT 1)")
            .arg(count - 1)
            .toUtf8()
            .constData());
}

} // namespace bench
