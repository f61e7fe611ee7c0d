#include "cli/cli_error.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"

#include <QDir>

#include <nlohmann/json.hpp>

namespace quillane::cli {

namespace {
nlohmann::ordered_json optional_text(const std::optional<QString>& text) {
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json optional_time(const std::optional<LocalDateTime>& time) {
    return optional_text(time ? std::optional<QString>(time->to_text()) : std::nullopt);
}

nlohmann::ordered_json job_json(const MuxJob& job) {
    nlohmann::ordered_json row;
    row["id"] = job.id_text().toStdString();
    row["status"] = job_status_name(job.status).toStdString();
    row["progress"] = job.progress;
    row["video"] = optional_text(job.video ? std::optional(job.video->input_file) : std::nullopt);
    row["output_file"] = job.output_file.toStdString();
    row["error_message"] = optional_text(job.error_message);
    row["created_at"] = job.created_at.to_text().toStdString();
    row["started_at"] = optional_time(job.started_at);
    row["completed_at"] = optional_time(job.completed_at);
    return row;
}
} // namespace

int command_list(bool json) {
    CliQueue cli_queue;
    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const MuxJob& job : cli_queue.queue().get_all_jobs())
            rows.push_back(job_json(job));
        print_out(QString::fromStdString(rows.dump(2)));
        return EXIT_OK;
    }
    // One line a job in queue order, the columns lined up for reading and for cut/awk.
    QString text;
    for (const JobSummary& job : cli_queue.queue().get_job_summaries())
        text += QStringLiteral("%1  %2 %3%  %4\n")
                    .arg(short_id(job.job_id), job_status_name(job.status).leftJustified(10))
                    // Progress is not stored: a completed job loads with none.
                    .arg(job.status == JobStatus::COMPLETED ? 100 : qRound(job.progress), 3)
                    .arg(QDir::toNativeSeparators(job.output_file));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return EXIT_OK;
}

} // namespace quillane::cli
