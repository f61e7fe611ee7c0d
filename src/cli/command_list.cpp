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

// One line a job in queue order, the columns lined up for reading and for cut/awk.
void print_lines(const std::vector<JobSummary>& jobs) {
    QString text;
    for (const JobSummary& job : jobs)
        text += QStringLiteral("%1  %2 %3%  %4\n")
                    .arg(short_id(job.job_id), job_status_name(job.status).leftJustified(10))
                    // Progress is not stored: a completed job loads with none.
                    .arg(job.status == JobStatus::COMPLETED ? 100 : qRound(job.progress), 3)
                    .arg(QDir::toNativeSeparators(job.output_file));
    std::fputs(text.toLocal8Bit().constData(), stdout);
}
} // namespace

int command_list(bool json) {
    std::unique_ptr<QueueStorage> store = CliQueue::open_store();
    if (!json && !store->opening_notice()) {
        // A script may call list often on a long queue: the rows' summaries are read alone while
        // they read as they stand; anything to mend or say is left to the whole load below.
        if (const auto jobs = store->read_summaries()) {
            print_lines(*jobs);
            return EXIT_OK;
        }
    }
    CliQueue cli_queue(std::move(store));
    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const MuxJob& job : cli_queue.queue().get_all_jobs())
            rows.push_back(job_json(job));
        print_out(QString::fromStdString(rows.dump(2)));
        return EXIT_OK;
    }
    print_lines(cli_queue.queue().get_job_summaries());
    return EXIT_OK;
}

} // namespace quillane::cli
