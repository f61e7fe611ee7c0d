/*
 * Turns jobs into what `list` prints: aligned text lines from job summaries, or a JSON array from
 * full jobs. Both forms pass progress through shown_progress, so they agree on a completed job.
 * The text form shortens the id and escapes control characters in the path. The JSON form keeps
 * the full id and the path as stored, and leaves escaping to the JSON library.
 */
#include "core/commands/queue_commands.h"
#include "core/commands/shown_text.h"

#include <QDir>

#include <nlohmann/json.hpp>

namespace quillane {

namespace {
nlohmann::ordered_json optional_text(const std::optional<QString>& text) {
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_time(const std::optional<LocalDateTime>& time) {
    return optional_text(time ? std::optional<QString>(time->to_text()) : std::nullopt);
}

// Progress is not stored: a completed job loads with none, though all of it was done.
double shown_progress(JobStatus status, double progress) {
    // A COMPLETED job loaded at 0 shows 100, while a FAILED one at 40 stays at 40.
    return status == JobStatus::COMPLETED ? 100.0 : progress;
}

// ordered_json keeps keys in the order assigned here, so this is the printed order. Absent values
// become null, so a row never lacks a key.
nlohmann::ordered_json job_json(const MuxJob& job) {
    nlohmann::ordered_json row;
    row["id"] = job.id_text().toStdString();
    row["status"] = job_status_name(job.status).toStdString();
    row["progress"] = shown_progress(job.status, job.progress);
    row["video"] = optional_text(job.video ? std::optional(job.video->input_file) : std::nullopt);
    row["output_file"] = job.output_file.toStdString();
    row["error_message"] = optional_text(job.error_message);
    row["created_at"] = job.created_at.to_text().toStdString();
    row["started_at"] = optional_time(job.started_at);
    row["completed_at"] = optional_time(job.completed_at);
    return row;
}
} // namespace

QString list_lines(const std::vector<JobSummary>& jobs) {
    // One line a job, the columns lined up for reading and for cut/awk.
    QString text;
    // The path is filled in last: a file name holding "%1" would otherwise be taken for a
    // placeholder by a later arg().
    for (const JobSummary& job : jobs)
        text += QStringLiteral("%1  %2 %3%  %4\n")
                    .arg(short_id(job.job_id), job_status_name(job.status).leftJustified(10))
                    .arg(qRound(shown_progress(job.status, job.progress)), 3)
                    .arg(shown_text(QDir::toNativeSeparators(job.output_file)));
    return text;
}

QString list_json(const std::vector<MuxJob>& jobs) {
    // Starting from array() makes an empty queue print [] and not null.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const MuxJob& job : jobs)
        rows.push_back(job_json(job));
    return QString::fromStdString(rows.dump(2));
}

} // namespace quillane
