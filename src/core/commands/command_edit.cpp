// The commands that change the queue without running it: retry, remove, clear-completed.
#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/commands/shown_text.h"

#include <QDir>

namespace quillane {

namespace {
// Empty when the queue has no such job, so a caller that removes the job must ask beforehand.
QString output_of(const QueueManager& queue, const QUuid& job_id) {
    const std::optional<MuxJob> job = queue.get_job(job_id);
    return job ? shown_text(QDir::toNativeSeparators(job->output_file)) : QString();
}
} // namespace

// To be called after a change to the queue and before success is printed. `what` opens the error
// and tells the user what the failed write means for the jobs.
void check_saved(const QueueManager& queue, const QString& what) {
    if (const std::optional<QString> problem = queue.save_problem())
        throw CommandError(
            QStringLiteral("%1: the queue file could not be written (%2)").arg(what, *problem));
}

// Accepts a whole id or any beginning of one, without braces and in either letter case: "3F2A"
// finds the job whose id starts with "3f2a". Throws unless exactly one job fits.
QUuid resolve_job_id(const QueueManager& queue, const QString& id_or_prefix) {
    const QString wanted = id_or_prefix.trimmed().toLower();
    // Every id starts with the empty string, so without this test a queue of one job would give
    // that job for a blank argument.
    if (wanted.isEmpty())
        throw CommandError(QStringLiteral("an empty job id names no job"));
    std::optional<QUuid> found;
    for (const JobSummary& job : queue.get_job_summaries()) {
        if (!job.job_id.toString(QUuid::WithoutBraces).startsWith(wanted))
            continue;
        // The search goes on after the first hit to find a second one, rather than act on
        // whichever job comes first.
        if (found)
            throw CommandError(QStringLiteral("'%1' names several jobs; give more of the id")
                                   .arg(shown_text(id_or_prefix)));
        found = job.job_id;
    }
    if (!found)
        throw CommandError(
            QStringLiteral("no job with the id '%1' in the queue").arg(shown_text(id_or_prefix)));
    return *found;
}

// The first group of the id, eight hex digits. It can be typed back as a prefix for
// resolve_job_id().
QString short_id(const QUuid& job_id) {
    return job_id.toString(QUuid::WithoutBraces).left(8);
}

int command_retry(QueueManager& queue, const QueueRequest& request, CommandOutput& output) {
    if (request.failed) {
        const int count = queue.retry_failed_jobs();
        check_saved(queue, QStringLiteral("no job put back"));
        output.out(QStringLiteral("%1 failed job(s) back in the queue").arg(count));
        return EXIT_OK;
    }
    // Without the failed option the request must hold at least one argument; only the first is
    // used.
    const QUuid job_id = resolve_job_id(queue, request.arguments.first());
    // Read before the attempt and used only for the error text. Whether the job may be retried is
    // decided by retry_job().
    const std::optional<JobStatus> status = queue.get_job_status(job_id);
    if (!queue.retry_job(job_id))
        throw CommandError(
            QStringLiteral("job %1 is %2; only failed or cancelled jobs can be retried")
                .arg(short_id(job_id), status ? job_status_name(*status) : QString()),
            EXIT_FAILED);
    check_saved(queue, QStringLiteral("job %1 not put back").arg(short_id(job_id)));
    output.out(QStringLiteral("queued %1 %2").arg(short_id(job_id), output_of(queue, job_id)));
    return EXIT_OK;
}

int command_remove(QueueManager& queue, const QueueRequest& request, CommandOutput& output) {
    // Every id is checked before any job goes: a mistyped one removes nothing.
    QList<QUuid> job_ids;
    for (const QString& id : request.arguments) {
        const QUuid job_id = resolve_job_id(queue, id);
        // Two prefixes can name the same job, say "3f2a" and "3f2a91"; it is then handled once.
        if (!job_ids.contains(job_id))
            job_ids << job_id;
    }
    QStringList removed;
    QStringList running;
    for (const QUuid& job_id : job_ids) {
        // Has to come before the removal, after which the job's output path can no longer be
        // looked up.
        const QString output_file = output_of(queue, job_id);
        if (queue.remove_if_not_processing(job_id))
            removed << QStringLiteral("removed %1 %2").arg(short_id(job_id), output_file);
        else
            running << QStringLiteral("quillane-cli: job %1 is running; it was not removed")
                           .arg(short_id(job_id));
    }
    // Said only once stored: a removal the file missed comes back at the next start.
    check_saved(queue, QStringLiteral("the jobs are back at the next start"));
    for (const QString& line : removed)
        output.out(line);
    for (const QString& line : running)
        output.err(line);
    // A running job does not stop the others from being removed, but it does turn the exit status
    // into EXIT_FAILED.
    return running.isEmpty() ? EXIT_OK : EXIT_FAILED;
}

int command_clear_completed(QueueManager& queue, CommandOutput& output) {
    // Counted before clearing, since the completed jobs are gone from the summaries afterwards.
    int count = 0;
    for (const JobSummary& job : queue.get_job_summaries())
        count += job.status == JobStatus::COMPLETED ? 1 : 0;
    queue.clear_completed();
    check_saved(queue, QStringLiteral("the completed jobs are back at the next start"));
    output.out(QStringLiteral("%1 completed job(s) removed").arg(count));
    return EXIT_OK;
}

} // namespace quillane
