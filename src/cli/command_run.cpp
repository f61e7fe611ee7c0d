#include "cli/cli_error.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "cli/progress_report.h"
#include "cli/stop_signals.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/mux/video_muxer.h"
#include "core/process/mp4box_check.h"
#include "core/queue/queue_runner.h"
#include "core/settings/toml_document.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace quillane::cli {

namespace {
// The MP4Box to run; throws CliError (EXIT_USAGE) saying where it looked when there is none.
QString located_mp4box() {
    Config& conf = Conf();
    const QString path = conf.mp4box_path();
    const QString found = find_program(path);
    if (!found.isEmpty())
        return found;
    const TomlValue stored =
        conf.get(QStringLiteral("general"), QStringLiteral("mp4box_path"), TomlValue(QString()));
    const QString stored_text =
        std::holds_alternative<QString>(stored) ? std::get<QString>(stored) : QString();
    const QString config = QDir::toNativeSeparators(conf.config_path());
    throw CliError(
        QStringLiteral("MP4Box not found. mp4box_path in %1 is %2, and neither mp4box nor MP4Box "
                       "is on the PATH (%3). Install MP4Box (GPAC), or set mp4box_path under "
                       "[general] in %1 to its full path.")
            .arg(
                config,
                stored_text.isEmpty()
                    ? QStringLiteral("not set")
                    : QStringLiteral("\"%1\" (%2)").arg(stored_text, not_found_reason(stored_text)),
                qEnvironmentVariable("PATH")));
}

QString first_line(const std::optional<QString>& text) {
    return text ? text->section(QLatin1Char('\n'), 0, 0) : QString();
}

// Runs the queued jobs through the queue's runner, as many at once as the settings ask for,
// and on a signal puts the running ones back in the queue.
class CliRun : public QueueCallback {
public:
    CliRun(QueueManager& queue, const QString& mp4box)
        : _queue(queue), _count(int(queue.get_queued_jobs().size())),
          _runner(queue, [mp4box] { return mp4box; }) {
        _queue.register_callback(this);
        // From the worker threads: each job's end is printed as it comes.
        QObject::connect(
            &_runner, &QueueRunner::job_finished, &_runner,
            [this](const QUuid& id) { _report(id); }, Qt::DirectConnection);
        QObject::connect(
            &_runner, &QueueRunner::job_failed, &_runner,
            [this](const QUuid& id, const QString&) { _report(id); }, Qt::DirectConnection);
    }
    ~CliRun() override { _queue.unregister_callback(this); }

    // Returns the exit status.
    int run() {
        StopSignals stop_signals;
        QObject::connect(
            &_runner, &QueueRunner::ended, &_runner, [&stop_signals] { stop_signals.release(); },
            Qt::DirectConnection);
        _runner.start();
        if (stop_signals.wait()) {
            _interrupted = true;
            LOG().info(QStringLiteral("quillane-cli: stopping on a signal"));
            _runner.stop();
            // Again and again until every worker has ended: a job taken a moment after the
            // signal is caught too.
            do
                _runner.put_back_running();
            while (!_runner.wait(20));
        }
        _runner.wait();
        _progress.clear();
        if (_interrupted)
            return EXIT_INTERRUPTED;
        return _failed > 0 ? EXIT_FAILED : EXIT_OK;
    }

    void on_job_status_changed(const MuxJob& job) override {
        if (job.status != JobStatus::PROCESSING)
            return;
        const int number = ++_started;
        _progress.start_job(job.job_id, number, std::max(_count, number),
                            QFileInfo(job.output_file).fileName());
        _progress.update(job.job_id, 0.0, QStringLiteral("Starting"));
    }
    void on_job_progress(const MuxJob& job, double progress, const QString& message) override {
        _progress.update(job.job_id, progress, message);
    }

private:
    void _report(const QUuid& job_id) {
        _progress.end_job(job_id);
        const std::optional<MuxJob> after = _queue.get_job(job_id);
        if (!after)
            return;
        const QString output = QDir::toNativeSeparators(after->output_file);
        const QString id = short_id(job_id);
        switch (after->status) {
        case JobStatus::COMPLETED:
            print_out(QStringLiteral("completed %1 %2").arg(id, output));
            break;
        case JobStatus::FAILED:
            ++_failed;
            print_out(QStringLiteral("failed %1 %2: %3")
                          .arg(id, output, first_line(after->error_message)));
            break;
        case JobStatus::QUEUED:
            print_out(QStringLiteral("interrupted %1 %2: back in the queue").arg(id, output));
            break;
        default:
            print_out(QStringLiteral("%1 %2 %3")
                          .arg(job_status_name(after->status).toLower(), id, output));
        }
    }

    QueueManager& _queue;
    const int _count;
    ProgressReport _progress;
    std::atomic<int> _started{0};
    std::atomic<int> _failed{0};
    std::atomic<bool> _interrupted{false};
    // Last: its workers, which call back into the members above, end before those go.
    QueueRunner _runner;
};
} // namespace

int command_run() {
    CliQueue cli_queue;
    QueueManager& queue = cli_queue.queue();
    if (queue.get_queued_jobs().empty()) {
        print_err(QStringLiteral("quillane-cli: no queued jobs"));
        return EXIT_OK;
    }
    const QString mp4box = located_mp4box();
    LOG().info(QStringLiteral("quillane-cli run with %1").arg(mp4box));
    return CliRun(queue, mp4box).run();
}

} // namespace quillane::cli
