#pragma once

#include "core/mux/video_muxer.h"
#include "core/queue/queue_manager.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace quillane {

// Runs the queue's QUEUED jobs in queue order with up to N at a time, each on a worker thread
// of its own with its own engine (and so its own MP4Box and run token). A job whose output file
// is that of a running job waits until that job has ended. N is read again whenever a job ends:
// a smaller N lets the workers over it end, a larger one starts more.
// The runner lives on one thread (the window's, or the command line's main thread), which needs
// an event loop for the signals and for starting the workers a larger N asks for; call its
// operations from there. Its signals come from the worker threads.
class QueueRunner : public QObject {
    Q_OBJECT
public:
    using CountSource = std::function<int()>;

    // The path source goes to every engine (by default the settings' mp4box_path); the count
    // source gives N (by default the settings' jobs at once).
    explicit QueueRunner(QueueManager& queue_manager, VideoMuxer::PathSource mp4box_path = {},
                         CountSource jobs_at_once = {}, QObject* parent = nullptr);
    // Stops and waits for every worker: no thread outlives the runner.
    ~QueueRunner() override;

    // Takes queued jobs until the queue has none left or stop() is called. Workers still
    // finishing their job after a stop take jobs again.
    void start();
    // Running jobs go on to their end; no further job is taken.
    void stop();
    // Waits up to `ms` (-1: for ever) for every worker to end; returns whether they have.
    bool wait(int ms = -1);
    // Started, and neither stopped nor run out of jobs.
    bool is_started() const;
    // A worker thread runs, also one finishing its job after a stop.
    bool has_workers() const;
    // How many jobs the workers run now.
    int running_jobs() const;
    // Marks the job cancelled and kills its MP4Box, whichever worker runs it.
    void cancel_job(const QUuid& job_id);
    // For a program asked to end in the middle (after stop()): every job a worker runs goes back
    // to QUEUED, as if never started, and its MP4Box is killed, so that a later run takes it
    // again. A job taken but not started yet is not touched: call again until wait() succeeds.
    void put_back_running();

signals:
    // A job's run returned, whatever outcome the engine recorded; also a run that raised after
    // it had lost the job (a cancel meanwhile stands and nothing was recorded).
    void job_finished(const QUuid& job_id);
    // An error escaped the engine during a job's run and was recorded as the job's failure.
    void job_failed(const QUuid& job_id, const QString& error);
    // The last worker has ended. ran_out: the queue had no job left to take (not a stop).
    void ended(bool ran_out);
    // A job ended while fewer workers run than N asks for: more are started on the runner's
    // thread.
    void _workers_wanted();

private:
    struct Worker;

    void work(Worker& worker);
    void run_job(Worker& worker, const MuxJob& job);
    // The first QUEUED job no worker has taken whose output no running job writes.
    std::optional<MuxJob> next_job_locked() const;
    bool should_end_locked(const Worker& worker) const;
    int jobs_at_once() const;
    // Starts workers until N run (while started); ended workers are joined first.
    void add_workers_locked();
    void join_ended_locked();
    void _add_wanted_workers();

    QueueManager& _queue_manager;
    const VideoMuxer::PathSource _mp4box_path;
    const CountSource _jobs_at_once;

    mutable std::mutex _mutex;
    // Signalled when a job ends, a worker ends, the runner stops, or the queue changes.
    std::condition_variable _changed;
    std::list<Worker> _workers;
    int _live_workers = 0;
    bool _started = false;
    bool _ran_out = false;
    // Wakes idle workers when jobs are added, retried or moved.
    class QueueListener;
    std::unique_ptr<QueueListener> _listener;
};

} // namespace quillane
