/*
 * Builds the queue listing in one pass over a single query, as a quick alternative to loading
 * whole jobs. The result is all or nothing: the first doubtful row, or a QuillaneError at any
 * step, discards what was gathered. An empty table still gives an empty list, which callers must
 * tell apart from an absent one.
 */
#include "core/queue/queue_storage.h"

#include "core/enums/job_status.h"
#include "core/errors.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/utf8_text.h"
#include "core/storage/uuid_text.h"

#include <QSet>

namespace quillane {

std::optional<std::vector<JobSummary>> QueueStorage::read_summaries() const {
    try {
        // Comes before the connection, so a file another process owns is not opened; its throw
        // ends in the catch below.
        check_readable();
        SqliteConnection db(_db_path);
        // The JSON columns are only checked to be JSON (by SQLite, quickly; a build without its
        // JSON functions fails to prepare this, and the whole load serves).
        SqliteStatement select =
            db.prepare("SELECT job_id, status, output_file, error_message, "
                       "(video_state IS NULL OR json_valid(video_state)) AND "
                       "(audio_tracks IS NULL OR json_valid(audio_tracks)) AND "
                       "(subtitle_tracks IS NULL OR json_valid(subtitle_tracks)) AND "
                       "(chapters IS NULL OR json_valid(chapters)) AND "
                       "(tags IS NULL OR json_valid(tags)) AND created_at IS NOT NULL "
                       "FROM jobs ORDER BY queue_position");
        std::vector<JobSummary> jobs;
        QSet<QUuid> seen;
        while (select.step()) {
            const std::optional<std::string_view> id_text = select.text(0);
            const std::optional<std::string_view> status_text = select.text(1);
            const std::optional<std::string_view> output = select.text(2);
            // Column 4 joins its tests with AND: NULL tags pass, but chapters holding "{" turn the
            // whole value to 0.
            if (!id_text || !is_written_uuid_text(*id_text) || !status_text || !output ||
                select.integer(4) != 1)
                return std::nullopt;
            std::optional<JobStatus> status = job_status_from_name(*status_text);
            const QUuid id = uuid_from_text(*id_text);
            if (!status || seen.contains(id))
                return std::nullopt;
            seen.insert(id);
            const std::optional<std::string_view> error = select.text(3);
            // NULL and empty text both count as no message.
            bool has_error = error && !error->empty();
            // Changes only the listed entry, not the row; the error flag is set even if no message
            // is stored.
            if (*status == JobStatus::PROCESSING) {
                status = JobStatus::FAILED;
                has_error = true;
            }
            jobs.push_back({.job_id = id,
                            .status = *status,
                            .output_file = text_from_utf8(*output),
                            .has_error_message = has_error});
        }
        return jobs;
    } catch (const QuillaneError&) {
        return std::nullopt;
    }
}

} // namespace quillane
