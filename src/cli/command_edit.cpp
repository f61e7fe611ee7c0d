// The commands that change the queue without running it: retry, remove, clear-completed.
#include "cli/cli_error.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"

#include <QDir>

namespace quillane::cli {

namespace {
// Changes made but not stored are lost when the program ends: say so, as a set-up error.
void check_saved(const CliQueue& cli_queue) {
    if (const std::optional<QString> failure = cli_queue.save_failure())
        throw CliError(QStringLiteral("the queue file could not be written: %1").arg(*failure));
}

// Gives an empty text once the job is gone, so command_remove() asks for it before removing.
QString output_of(const QueueManager& queue, const QUuid& job_id) {
    const std::optional<MuxJob> job = queue.get_job(job_id);
    return job ? QDir::toNativeSeparators(job->output_file) : QString();
}
} // namespace

// Retries the failed jobs together, where a count of 0 is still a success, or the one job named by
// the first argument, which must then be present. The result is announced only after check_saved()
// has passed.
int command_retry(const CliOptions& options) {
    CliQueue cli_queue;
    QueueManager& queue = cli_queue.queue();
    if (options.failed) {
        const int count = queue.retry_failed_jobs();
        check_saved(cli_queue);
        print_out(QStringLiteral("%1 failed job(s) back in the queue").arg(count));
        return EXIT_OK;
    }
    const QUuid job_id = cli_queue.resolve_id(options.arguments.first());
    // Read before the retry, so that a refusal can name the state the job was in.
    const std::optional<JobStatus> status = queue.get_job_status(job_id);
    if (!queue.retry_job(job_id))
        throw CliError(QStringLiteral("job %1 is %2; only failed or cancelled jobs can be retried")
                           .arg(short_id(job_id), status ? job_status_name(*status) : QString()),
                       EXIT_FAILED);
    check_saved(cli_queue);
    print_out(QStringLiteral("queued %1 %2").arg(short_id(job_id), output_of(queue, job_id)));
    return EXIT_OK;
}

int command_remove(const QStringList& ids) {
    CliQueue cli_queue;
    QueueManager& queue = cli_queue.queue();
    // Every id is checked before any job goes: a mistyped one removes nothing.
    QList<QUuid> job_ids;
    for (const QString& id : ids) {
        const QUuid job_id = cli_queue.resolve_id(id);
        // A job given twice is kept once; otherwise its removal would be asked for again after it
        // had gone.
        if (!job_ids.contains(job_id))
            job_ids << job_id;
    }
    int status = EXIT_OK;
    for (const QUuid& job_id : job_ids) {
        const QString output = output_of(queue, job_id);
        // A running job stays and makes the status EXIT_FAILED, but the jobs after it are still
        // tried: of three with the second running, two go.
        if (queue.remove_if_not_processing(job_id)) {
            print_out(QStringLiteral("removed %1 %2").arg(short_id(job_id), output));
        } else {
            print_err(QStringLiteral("quillane-cli: job %1 is running; it was not removed")
                          .arg(short_id(job_id)));
            status = EXIT_FAILED;
        }
    }
    check_saved(cli_queue);
    return status;
}

int command_clear_completed() {
    CliQueue cli_queue;
    QueueManager& queue = cli_queue.queue();
    int count = 0;
    // Counted while the completed jobs are still there, since the number is needed for the message
    // after clearing.
    for (const JobSummary& job : queue.get_job_summaries())
        count += job.status == JobStatus::COMPLETED ? 1 : 0;
    queue.clear_completed();
    check_saved(cli_queue);
    print_out(QStringLiteral("%1 completed job(s) removed").arg(count));
    return EXIT_OK;
}

} // namespace quillane::cli
