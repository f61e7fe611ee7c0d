#include "core/mux/video_muxer.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/mux/job_paths.h"
#include "core/mux/mp4box_arguments.h"
#include "core/mux/mp4box_progress.h"
#include "core/mux/mp4box_tags.h"
#include "core/process/ansi_escapes.h"
#include "core/process/line_splitter.h"
#include "core/process/process_tree.h"
#include "core/process/temp_text_file.h"
#include "core/tags/artwork_finder.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <thread>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

namespace quillane {

namespace {
// A cover that went missing or changed since it was chosen is left out, not the job: the file is
// still worth writing with its other tags.
JobTags tags_to_write(JobTags tags) {
    if (tags.cover_path.isEmpty())
        return tags;
    if (const auto problem = cover_problem(tags.cover_path)) {
        LOG().warning(QStringLiteral("Cover %1 not used: %2").arg(tags.cover_path, *problem));
        tags.cover_path.clear();
    }
    return tags;
}

class Mp4boxNotFound : public QuillaneError {
public:
    Mp4boxNotFound() : QuillaneError(std::string("MP4Box not found")) {}
};

bool debug_enabled() {
    return LOG().log_level() <= LogLevel::DEBUG;
}

bool executable_exists(const QString& program) {
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void configure_child(QProcess& process) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
#if defined(Q_OS_WIN)
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#elif defined(Q_OS_LINUX)
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // A group of its own: a cancel can then also reach descendants that were handed to init.
        ::setpgid(0, 0);
        // Dies with Quillane (crash, kill -9, logout) instead of writing on as an orphan. The
        // signal comes when the starting thread ends: the worker, which outlives every run.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // Quillane was gone before the line above took effect
    });
#else
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
}

int exit_code_of(const QProcess& process) {
#if defined(Q_OS_WIN)
    return process.exitCode();
#else
    // Killed by a signal: the negated signal number.
    return process.exitStatus() == QProcess::CrashExit ? -process.exitCode() : process.exitCode();
#endif
}

// Runs `action` when the scope ends, also during unwinding.
template <typename F> class AtScopeEnd {
public:
    explicit AtScopeEnd(F action) : _action(std::move(action)) {}
    ~AtScopeEnd() { _action(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F _action;
};

// Stops the process and waits (briefly) until it has halted: a fork it is inside of ends
// first, so its child is in the next reading of the tree.
void freeze(qint64 pid) {
    if (!stop_pid(pid))
        return;
    QDeadlineTimer limit(200);
    while (!process_is_stopped(pid) && !limit.hasExpired())
        std::this_thread::yield();
}

} // namespace

struct VideoMuxer::Run {
    QUuid job_id;
    RunToken token;
    ProcessHandle& process;
    Mp4boxProgress progress;
    QStringList lines;
    bool log_debug;
};

VideoMuxer::VideoMuxer(ProgressCallback* progress_callback, QueueManager& queue_manager,
                       PathSource mp4box_path)
    : _progress_callback(progress_callback), _queue_manager(queue_manager),
      _mp4box_path(mp4box_path ? std::move(mp4box_path)
                               : PathSource([] { return Conf().mp4box_path(); })) {}

void VideoMuxer::mux_from_job(const MuxJob& job) {
    if (debug_enabled())
        LOG().debug(QStringLiteral("Mux job: ") + job.to_text());
    _last_run.reset();
    _mux_with_mp4box(job);
}

std::shared_ptr<ProcessHandle> VideoMuxer::active_process(const QUuid& job_id) const {
    std::lock_guard lock(_processes_mutex);
    return _active_processes.value(job_id);
}

bool VideoMuxer::lost(const QUuid& job_id, RunToken run) const {
    return !_queue_manager.holds_job(job_id, run);
}

bool VideoMuxer::may_remove_output(const QUuid& job_id) const {
    const std::optional<JobStatus> status = _queue_manager.get_job_status(job_id);
    return status == JobStatus::CANCELLED || status == JobStatus::QUEUED;
}

void VideoMuxer::record_failure(const QUuid& job_id, RunToken run, const QString& message) {
    if (!_queue_manager.end_processing(job_id, run, JobStatus::FAILED, message))
        return; // cancelled meanwhile: the cancel stands
    if (_progress_callback)
        _progress_callback->on_error(message);
}

void VideoMuxer::_mux_with_mp4box(const MuxJob& job) {
    const QString mp4box_path = _mp4box_path();
    if (mp4box_path.isEmpty()) {
        // Never started: no run takes it, and a cancel that came first stands.
        const QString message = QStringLiteral("MP4Box not found at '%1'. Please install MP4Box "
                                               "or update the path in settings.")
                                    .arg(mp4box_path);
        if (_queue_manager.fail_queued(job.job_id, message) && _progress_callback)
            _progress_callback->on_error(message);
        return;
    }
    if (const std::optional<QString> input = input_written_over(job)) {
        // Refused before MP4Box or the output guard touch anything: the input stays as it was.
        const QString message =
            QStringLiteral("The output file %1 is also an input of this job. Choose another "
                           "output file.")
                .arg(job.output_file);
        if (_queue_manager.fail_queued(job.job_id, message) && _progress_callback)
            _progress_callback->on_error(message);
        return;
    }
    const std::optional<RunToken> taken = _queue_manager.begin_processing(job.job_id);
    if (!taken)
        return; // cancelled before it started, or another worker has it: never run twice
    _last_run = taken;
    const RunToken run = *taken;
    // Declared first so that they are deleted last, on every path.
    std::vector<std::unique_ptr<TempTextFile>> temp_files;
    // Set once MP4Box is about to start; MP4Box has ended when run_mp4box returns.
    std::optional<OutputFileGuard> output;
    try {
        run_mp4box(job, run, mp4box_path, temp_files, output);
    } catch (const Mp4boxNotFound&) {
        record_failure(job.job_id, run,
                       QStringLiteral("MP4Box not found - please install MP4Box and add to PATH"));
    } catch (const std::exception& e) {
        record_failure(job.job_id, run,
                       QStringLiteral("Muxing failed: ") + QString::fromUtf8(e.what()));
    }
    if (output && lost(job.job_id, run) && may_remove_output(job.job_id))
        output->remove_if_written();
}

void VideoMuxer::run_mp4box(const MuxJob& job, RunToken run_token, const QString& mp4box_path,
                            std::vector<std::unique_ptr<TempTextFile>>& temp_files,
                            std::optional<OutputFileGuard>& output) {
    QString chapter_file;
    if (job.chapters && job.chapters->has_chapters()) {
        temp_files.push_back(
            std::make_unique<TempTextFile>(QStringLiteral("mp4bc_"), *job.chapters->chapters));
        chapter_file = temp_files.back()->path();
    }
    const NameFileWriter write_name_file = [&temp_files](const QString& title) {
        temp_files.push_back(std::make_unique<TempTextFile>(QStringLiteral("mp4bn_"), title));
        return temp_files.back()->path();
    };
    const QString tags_text = job.tags ? mp4box_tags_text(tags_to_write(*job.tags)) : QString();
    QString tags_file;
    if (!tags_text.isEmpty()) {
        temp_files.push_back(std::make_unique<TempTextFile>(QStringLiteral("mp4bt_"), tags_text));
        tags_file = temp_files.back()->path();
    }
    const QStringList arguments =
        build_mp4box_arguments(job, chapter_file, write_name_file, tags_file);
    LOG().debug(QStringLiteral("MP4Box command: %1 %2").arg(mp4box_path, arguments.join(' ')));

    QProcess process;
    configure_child(process);
    output.emplace(job.output_file);
    process.start(mp4box_path, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        if (process.error() == QProcess::FailedToStart && !executable_exists(mp4box_path))
            throw Mp4boxNotFound();
        throw QuillaneError(process.errorString());
    }

    const auto handle = std::make_shared<ProcessHandle>(process.processId(), [&process](int ms) {
        return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    });
    {
        std::lock_guard lock(_processes_mutex);
        _active_processes.insert(job.job_id, handle);
    }
    const AtScopeEnd clean_up([&] {
        if (process.state() != QProcess::NotRunning) {
            try {
                _kill_process(*handle);
            } catch (const std::exception& e) {
                LOG().error(QStringLiteral("Cannot stop MP4Box: ") + QString::fromUtf8(e.what()));
            }
        }
        handle->mark_exited();
        std::lock_guard lock(_processes_mutex);
        _active_processes.remove(job.job_id);
    });

    // A cancel that landed after the job was taken but before the process was listed found
    // nothing to kill: see it now, rather than at an output line that may never come.
    if (lost(job.job_id, run_token))
        return;

    Run run{job.job_id,
            run_token,
            *handle,
            Mp4boxProgress(static_cast<int>(job.audio_tracks.size()),
                           static_cast<int>(job.subtitle_tracks.size())),
            {},
            debug_enabled()};
    LineSplitter splitter;
    const auto handle_lines = [&](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            if (!handle_line(run, line))
                return false;
        return true;
    };
    bool more = true;
    while (more) {
        more = process.waitForReadyRead(-1);
        // QProcess reaps the child inside its waits; from then on its pid may be reused.
        if (process.state() == QProcess::NotRunning)
            handle->mark_exited();
        if (!handle_lines(splitter.feed(process.readAll())))
            return;
    }
    if (!handle_lines(splitter.finish()))
        return;

    handle->wait_for_exit(-1);
    const int exit_code = exit_code_of(process);
    {
        std::lock_guard lock(_processes_mutex);
        _active_processes.remove(job.job_id);
    }
    if (lost(job.job_id, run_token) || stopped_with_its_program(job.job_id, run_token, exit_code))
        return;
    finish(job, run_token, exit_code, run.lines);
}

bool VideoMuxer::stopped_with_its_program(const QUuid& job_id, RunToken run, int exit_code) const {
    // A service manager (systemctl stop, docker stop) or a closing terminal signals every process
    // of the program at once, and MP4Box may die before Quillane's own handler has put the job
    // back. Such an end is not the job's failure: given a moment, the stop takes the job back.
    if (exit_code != -SIGTERM && exit_code != -SIGINT && exit_code != -SIGHUP)
        return false;
    constexpr int GRACE_MS = 3000;
    constexpr int LOOK_MS = 20;
    for (int waited = 0; waited < GRACE_MS; waited += LOOK_MS) {
        if (lost(job_id, run))
            return true;
        QThread::msleep(LOOK_MS);
    }
    return lost(job_id, run);
}

bool VideoMuxer::handle_line(Run& run, const QByteArray& raw_line) {
    if (lost(run.job_id, run.token)) {
        _kill_process(run.process);
        return false;
    }
    const QString line = strip_ansi_escapes(QString::fromLocal8Bit(raw_line)).trimmed();
    if (run.log_debug && !line.isEmpty())
        LOG().debug(QStringLiteral("MP4Box output: ") + line);
    run.lines.append(line);
    const std::optional<Mp4boxProgress::Update> update = run.progress.feed(line);
    if (!update)
        return true;
    if (run.log_debug)
        LOG().debug(update->message);
    if (_progress_callback)
        _progress_callback->on_progress(update->overall, update->message);
    _queue_manager.update_run_progress(run.job_id, run.token, update->overall, update->message);
    return true;
}

void VideoMuxer::finish(const MuxJob& job, RunToken run, int exit_code, const QStringList& lines) {
    if (exit_code == 0) {
        // A cancel may land between the last look and here; then it stands, and the caller
        // removes what MP4Box wrote.
        if (!_queue_manager.end_processing(job.job_id, run, JobStatus::COMPLETED))
            return;
        _queue_manager.update_job_progress(job.job_id, 100.0, QStringLiteral("Completed"));
        LOG().debug(QStringLiteral("Mux completed successfully: ") + job.output_file);
        LOG().debug(QStringLiteral("Output file exists: ") + (QFileInfo::exists(job.output_file)
                                                                  ? QStringLiteral("True")
                                                                  : QStringLiteral("False")));
        if (_progress_callback)
            _progress_callback->on_complete(job.output_file);
        return;
    }
    const QString details =
        lines.isEmpty() ? QStringLiteral("Unknown error") : lines.join(QLatin1Char('\n'));
    const QString message =
        QStringLiteral("MP4Box exited with code %1\n%2").arg(exit_code).arg(details);
    LOG().error(QStringLiteral("MP4Box failed: ") + message);
    record_failure(job.job_id, run, message);
}

void VideoMuxer::_kill_process(ProcessHandle& process) {
    // Once reaped, the pid may already name an unrelated process: leave it alone.
    if (process.has_exited())
        return;
    // Frozen before the tree is read: a process killed while it starts a child would hand that
    // child to init, out of the walk's reach. Each pass freezes what it found, until nothing
    // new turns up; then the whole tree is killed.
    freeze(process.pid());
    std::vector<qint64> tree;
    for (bool grew = true; grew;) {
        grew = false;
        for (qint64 pid : descendant_pids(process.pid())) {
            if (std::find(tree.begin(), tree.end(), pid) != tree.end())
                continue;
            freeze(pid);
            tree.push_back(pid);
            grew = true;
        }
    }
    for (qint64 pid : tree)
        kill_pid(pid);
    const bool found = kill_pid(process.pid());
    kill_process_group(process.pid());
    if (found && process.wait_for_exit(2000))
        return;
    try {
        if (!process.has_exited())
            terminate_pid(process.pid());
        process.wait_for_exit(1000);
    } catch (...) {
        // The last resort: whatever fails here changes nothing for the caller.
    }
}

} // namespace quillane
