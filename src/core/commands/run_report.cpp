/*
 * Reports a run while it happens and works out its exit status. Starts and progress arrive through
 * the queue's callbacks, ends through the runner's two signals, which both lead to _report_end.
 * Those ends come on worker threads, so the counters are atomic and the list of ended jobs has a
 * mutex. After the runner has ended, finish goes through that list to find statuses that never
 * reached the queue file.
 */
#include "core/commands/run_report.h"

#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/commands/shown_text.h"
#include "core/queue/queue_runner.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

namespace {
// Text without a newline comes back whole, and an absent message as an empty string.
QString first_line(const std::optional<QString>& text) {
    return text ? text->section(QLatin1Char('\n'), 0, 0) : QString();
}

QString shown_path(const QString& path) {
    return shown_text(QDir::toNativeSeparators(path));
}
} // namespace

// The total is the number of jobs queued at this moment, so a report built after the runner has
// begun would miss the jobs already taken.
RunReport::RunReport(QueueManager& queue, QueueRunner& runner, CommandOutput& output)
    : _queue(queue), _output(output), _count(int(queue.get_queued_jobs().size())) {
    _queue.register_callback(this);
    // From the worker threads: each job's end is printed as it comes.
    _finished_connection = QObject::connect(
        &runner, &QueueRunner::job_finished, &runner, [this](const QUuid& id) { _report_end(id); },
        Qt::DirectConnection);
    // The signal's message is not used, since _report_end reads the job from the queue. A direct
    // connection runs in the emitting thread and needs no event loop.
    _failed_connection = QObject::connect(
        &runner, &QueueRunner::job_failed, &runner,
        [this](const QUuid& id, const QString&) { _report_end(id); }, Qt::DirectConnection);
}

// The lambdas hold `this` but are tied to the runner, which may outlive the report, so they must
// be disconnected by hand.
RunReport::~RunReport() {
    QObject::disconnect(_finished_connection);
    QObject::disconnect(_failed_connection);
    _queue.unregister_callback(this);
}

void RunReport::on_job_status_changed(const MuxJob& job) {
    // Only the change to PROCESSING is a start; ends are reported from the signals.
    if (job.status != JobStatus::PROCESSING)
        return;
    // The increment gives each starting job its own number across threads. Jobs added during the
    // run raise the total: with 3 queued at first, the fourth to start shows as 4 of 4.
    const int number = ++_started;
    _output.job_started(job.job_id, number, std::max(_count, number),
                        shown_text(QFileInfo(job.output_file).fileName()));
    _output.job_progress(job.job_id, 0.0, QStringLiteral("Starting"));
}

void RunReport::on_job_progress(const MuxJob& job, double progress, const QString& message) {
    _output.job_progress(job.job_id, progress, shown_text(message));
}

void RunReport::_report_end(const QUuid& job_id) {
    // Sent before the lookup, so the progress display is closed even for a job no longer in the
    // queue, which gets no line below.
    _output.job_ended(job_id);
    const std::optional<MuxJob> after = _queue.get_job(job_id);
    if (!after)
        return;
    {
        std::lock_guard lock(_mutex);
        _ended << job_id;
    }
    const QString output = shown_path(after->output_file);
    const QString id = short_id(job_id);
    switch (after->status) {
    case JobStatus::COMPLETED:
        _output.out(QStringLiteral("completed %1 %2").arg(id, output));
        break;
    case JobStatus::FAILED:
        ++_failed;
        _output.out(QStringLiteral("failed %1 %2: %3")
                        .arg(id, output, shown_text(first_line(after->error_message))));
        break;
    // A job put back by a stop is QUEUED again by the time its end is reported.
    case JobStatus::QUEUED:
        _output.out(QStringLiteral("interrupted %1 %2: back in the queue").arg(id, output));
        break;
    default:
        _output.out(
            QStringLiteral("%1 %2 %3").arg(job_status_name(after->status).toLower(), id, output));
    }
}

int RunReport::finish(bool interrupted) {
    // A status the file missed shows otherwise at the next start: the job FAILED as cut off,
    // or run again over its output.
    bool unsaved = false;
    QList<QUuid> ended;
    {
        std::lock_guard lock(_mutex);
        // Copied so that the lock is not held during the calls to the queue and the output.
        ended = _ended;
    }
    for (const QUuid& job_id : ended) {
        if (!_queue.is_unsaved(job_id))
            continue;
        unsaved = true;
        const std::optional<MuxJob> job = _queue.get_job(job_id);
        _output.err(QStringLiteral("quillane-cli: the status of job %1 %2 could not be stored "
                                   "in the queue file: %3")
                        .arg(short_id(job_id), job ? shown_path(job->output_file) : QString(),
                             _queue.save_problem().value_or(QString())));
    }
    // A stop outranks failures: a run with a failed job that is then interrupted returns 130, not
    // 1.
    if (interrupted)
        return EXIT_INTERRUPTED;
    return _failed > 0 || unsaved ? EXIT_FAILED : EXIT_OK;
}

} // namespace quillane
