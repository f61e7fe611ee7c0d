#pragma once

#include "core/payloads/mux_job.h"
#include "core/process/output_file_guard.h"
#include "core/process/process_handle.h"
#include "core/queue/queue_manager.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillane {

class Mp4boxProgress;
class TempTextFile;

// Optional listener of one engine; every operation does nothing unless overridden.
class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    virtual void on_progress(double /*percent*/, const QString& /*message*/) {}
    virtual void on_complete(const QString& /*output_file*/) {}
    virtual void on_error(const QString& /*error*/) {}
};

// Runs one job at a time through MP4Box on the calling thread and records the outcome in the
// queue: PROCESSING, then COMPLETED or FAILED, or nothing more when the user cancelled.
// Another thread may look up the running process and kill it while the run is blocked reading.
class VideoMuxer {
public:
    using PathSource = std::function<QString()>;

    // The path source defaults to the settings' mp4box_path.
    explicit VideoMuxer(ProgressCallback* progress_callback = nullptr,
                        QueueManager& queue_manager = QueueManager::instance(),
                        PathSource mp4box_path = {});

    // Takes the job (QueueManager::begin_processing) and runs it, unless it is no longer
    // QUEUED; everything the run records is recorded for that run alone. Returns once the run
    // is over and its outcome recorded; failures are recorded, not thrown.
    void mux_from_job(const MuxJob& job);
    // The run under which the last mux_from_job took its job; absent when it took none. A
    // caller that catches an error escaping mux_from_job records it for that run alone.
    std::optional<QueueManager::RunToken> last_run() const { return _last_run; }

    // The running MP4Box of a job, or nullptr when none runs for it.
    std::shared_ptr<ProcessHandle> active_process(const QUuid& job_id) const;

    // Kills the process and all its descendants, then waits for it (up to 2 s, then a
    // termination request and 1 s more). Callable from any thread. Throws ProcessError when a
    // process cannot be killed for another reason than having gone.
    void _kill_process(ProcessHandle& process);

private:
    struct Run;

    using RunToken = QueueManager::RunToken;

    void _mux_with_mp4box(const MuxJob& job);
    void run_mp4box(const MuxJob& job, RunToken run, const QString& mp4box_path,
                    std::vector<std::unique_ptr<TempTextFile>>& temp_files,
                    std::optional<OutputFileGuard>& output);
    bool handle_line(Run& run, const QByteArray& raw_line);
    void finish(const MuxJob& job, RunToken run, int exit_code, const QStringList& lines);
    void record_failure(const QUuid& job_id, RunToken run, const QString& message);
    // The job was cancelled, put back or taken by another run since this run took it.
    bool lost(const QUuid& job_id, RunToken run) const;
    // MP4Box ended by a stop signal (SIGTERM, SIGINT, SIGHUP) that the program it runs for may
    // have had as well: whether that program's stop took the job back within a moment.
    bool stopped_with_its_program(const QUuid& job_id, RunToken run, int exit_code) const;
    // What a run that lost its job leaves behind is removed, unless a later run took the
    // job since (it writes the same file).
    bool may_remove_output(const QUuid& job_id) const;

    ProgressCallback* const _progress_callback;
    QueueManager& _queue_manager;
    const PathSource _mp4box_path;
    std::optional<RunToken> _last_run;

    mutable std::mutex _processes_mutex;
    QHash<QUuid, std::shared_ptr<ProcessHandle>> _active_processes;
};

} // namespace quillane
