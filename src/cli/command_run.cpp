#include "cli/cli_error.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "cli/progress_report.h"
#include "cli/stop_signals.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/mux/video_muxer.h"
#include "core/process/mp4box_check.h"
#include "core/settings/toml_document.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// Runs the queued jobs one after another through one engine, and stops them on a signal.
class CliRun : public QueueCallback {
public:
    CliRun(QueueManager& queue, const QString& mp4box)
        : _queue(queue), _muxer(nullptr, queue, [mp4box] { return mp4box; }) {
        _queue.register_callback(this);
    }
    ~CliRun() override { _queue.unregister_callback(this); }

    // Returns the exit status.
    int run() {
        StopSignals stop_signals;
        std::thread runner([this, &stop_signals] {
            _run_jobs();
            stop_signals.release();
        });
        if (stop_signals.wait())
            _stop_until_done();
        runner.join();
        _progress.clear();
        if (_interrupted)
            return EXIT_INTERRUPTED;
        return _failed > 0 ? EXIT_FAILED : EXIT_OK;
    }

    void on_job_progress(const MuxJob& job, double progress, const QString& message) override {
        if (job.job_id == _current_id())
            _progress.update(progress, message);
    }

private:
    QUuid _current_id() const {
        std::lock_guard lock(_mutex);
        return _current;
    }

    void _run_jobs() {
        int number = 0;
        const int count = int(_queue.get_queued_jobs().size());
        for (;;) {
            const std::vector<MuxJob> queued = _queue.get_queued_jobs();
            {
                std::lock_guard lock(_mutex);
                if (_interrupted || queued.empty())
                    break;
                _current = queued.front().job_id;
            }
            const MuxJob& job = queued.front();
            _progress.start_job(++number, std::max(count, number),
                                QFileInfo(job.output_file).fileName());
            _progress.update(0.0, QStringLiteral("Starting"));
            _run_one(job);
        }
        std::lock_guard lock(_mutex);
        _current = QUuid();
        _done.notify_all();
    }

    void _run_one(const MuxJob& job) {
        try {
            _muxer.mux_from_job(job);
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("Muxing failed: ") + QString::fromUtf8(e.what());
            LOG().error(text);
            const std::optional<QueueManager::RunToken> run = _muxer.last_run();
            if (run)
                _queue.end_processing(job.job_id, *run, JobStatus::FAILED, text);
            else
                _queue.fail_queued(job.job_id, text);
        }
        const std::optional<MuxJob> after = _queue.get_job(job.job_id);
        if (!after)
            return;
        _progress.clear();
        const QString output = QDir::toNativeSeparators(after->output_file);
        const QString id = short_id(job.job_id);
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

    // After the first signal: the running job goes back to the queue and its MP4Box is killed,
    // until the runner has ended. Looked at again and again, so that a job taken a moment after
    // the signal is caught too.
    void _stop_until_done() {
        std::unique_lock lock(_mutex);
        _interrupted = true;
        LOG().info(QStringLiteral("quillane-cli: stopping on a signal"));
        while (!_current.isNull()) {
            const QUuid id = _current;
            lock.unlock();
            const bool put_back = _queue.put_back(id);
            if (put_back || _queue.get_job_status(id) == JobStatus::QUEUED) {
                if (const std::shared_ptr<ProcessHandle> process = _muxer.active_process(id)) {
                    try {
                        _muxer._kill_process(*process);
                    } catch (const std::exception& e) {
                        LOG().error(QStringLiteral("Cannot stop MP4Box: ") + e.what());
                    }
                }
            }
            lock.lock();
            _done.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    QueueManager& _queue;
    VideoMuxer _muxer;
    ProgressReport _progress;
    mutable std::mutex _mutex;
    std::condition_variable _done;
    QUuid _current;
    bool _interrupted = false;
    std::atomic<int> _failed{0};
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
