#include "core/queue/queue_runner.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/mux/job_paths.h"
#include "core/queue/same_output.h"
#include "core/utils/exception_report.h"
#include "core/utils/thread_handoff.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace quillane {

namespace {
// The failure text for a job whose run raised; call it inside the catch block.
QString failure_text(const MuxJob& job) {
    const QString traceback =
        QStringLiteral("%1\n  raised in VideoMuxer::mux_from_job\n  called by QueueRunner::run_job "
                       "for job %2 (output %3)")
            .arg(current_exception_report(), job.id_text(), job.output_file);
    return QStringLiteral("Muxing failed: %1\n\nTraceback:\n%2")
        .arg(current_exception_message(), traceback);
}
} // namespace

struct QueueRunner::Worker {
    Worker(QueueManager& queue_manager, const VideoMuxer::PathSource& mp4box_path)
        : muxer(nullptr, queue_manager, mp4box_path) {}

    std::unique_ptr<QThread> thread;
    VideoMuxer muxer;
    // The job this worker has taken, and where it writes; absent while it looks for one.
    std::optional<QUuid> job;
    QString output_file;
    // The worker's loop has returned: its thread needs only joining.
    bool ended = false;
};

class QueueRunner::QueueListener : public QueueCallback {
public:
    explicit QueueListener(QueueRunner& runner) : _runner(runner) {}
    void on_job_added(const MuxJob&) override { wake(); }
    void on_job_status_changed(const MuxJob&) override { wake(); }
    void on_queue_reordered() override { wake(); }

private:
    void wake() {
        // Taken and let go, so that a worker between its look and its wait cannot miss this.
        { std::lock_guard lock(_runner._mutex); }
        _runner._changed.notify_all();
    }
    QueueRunner& _runner;
};

QueueRunner::QueueRunner(QueueManager& queue_manager, VideoMuxer::PathSource mp4box_path,
                         CountSource jobs_at_once, QObject* parent)
    : QObject(parent), _queue_manager(queue_manager), _mp4box_path(std::move(mp4box_path)),
      _jobs_at_once(jobs_at_once ? std::move(jobs_at_once)
                                 : CountSource([] { return Conf().output_jobs_at_once(); })),
      _listener(std::make_unique<QueueListener>(*this)) {
    _queue_manager.register_callback(_listener.get());
    // Threads are started and joined on the runner's own thread only.
    connect(this, &QueueRunner::_workers_wanted, this, &QueueRunner::_add_wanted_workers,
            Qt::QueuedConnection);
}

QueueRunner::~QueueRunner() {
    stop();
    wait();
    // Only now: no worker can change the queue, and so call the listener, any more.
    _queue_manager.unregister_callback(_listener.get());
}

int QueueRunner::jobs_at_once() const {
    return std::max(1, _jobs_at_once());
}

void QueueRunner::start() {
    std::lock_guard lock(_mutex);
    _started = true;
    _ran_out = false;
    add_workers_locked();
}

void QueueRunner::stop() {
    {
        std::lock_guard lock(_mutex);
        _started = false;
        _ran_out = false;
    }
    _changed.notify_all();
}

bool QueueRunner::wait(int ms) {
    std::unique_lock lock(_mutex);
    const auto all_ended = [this] { return _live_workers == 0; };
    if (ms < 0)
        _changed.wait(lock, all_ended);
    else if (!_changed.wait_for(lock, std::chrono::milliseconds(ms), all_ended))
        return false;
    join_ended_locked();
    return true;
}

bool QueueRunner::is_started() const {
    std::lock_guard lock(_mutex);
    return _started;
}

bool QueueRunner::has_workers() const {
    std::lock_guard lock(_mutex);
    return _live_workers > 0;
}

int QueueRunner::running_jobs() const {
    std::lock_guard lock(_mutex);
    return int(std::count_if(_workers.begin(), _workers.end(),
                             [](const Worker& w) { return w.job.has_value(); }));
}

void QueueRunner::cancel_job(const QUuid& job_id) {
    // Marked first: the engine, finding MP4Box gone, then sees a cancel and records no failure.
    _queue_manager.cancel_job(job_id);
    std::vector<std::pair<VideoMuxer*, std::shared_ptr<ProcessHandle>>> running;
    {
        std::lock_guard lock(_mutex);
        for (Worker& worker : _workers)
            if (std::shared_ptr<ProcessHandle> process = worker.muxer.active_process(job_id))
                running.emplace_back(&worker.muxer, std::move(process));
    }
    // Outside the lock: a kill may wait seconds. Workers are joined on this thread alone, so
    // their engines are still there.
    for (auto& [muxer, process] : running)
        muxer->_kill_process(*process);
}

void QueueRunner::put_back_running() {
    std::vector<std::pair<QUuid, VideoMuxer*>> running;
    {
        std::lock_guard lock(_mutex);
        for (Worker& worker : _workers)
            if (worker.job)
                running.emplace_back(*worker.job, &worker.muxer);
    }
    // Outside the lock, as for a cancel. A job put back on an earlier call is QUEUED while its
    // MP4Box may still be dying: killed again, which is harmless.
    for (auto& [job_id, muxer] : running) {
        const bool put_back = _queue_manager.put_back(job_id);
        if (!put_back && _queue_manager.get_job_status(job_id) != JobStatus::QUEUED)
            continue;
        if (std::shared_ptr<ProcessHandle> process = muxer->active_process(job_id)) {
            try {
                muxer->_kill_process(*process);
            } catch (const std::exception& e) {
                LOG().error(QStringLiteral("Cannot stop MP4Box: ") + QString::fromUtf8(e.what()));
            }
        }
    }
}

void QueueRunner::add_workers_locked() {
    join_ended_locked();
    const int wanted = jobs_at_once();
    while (_started && _live_workers < wanted) {
        Worker& worker = _workers.emplace_back(_queue_manager, _mp4box_path);
        ++_live_workers;
        worker.thread.reset(QThread::create([this, &worker] {
            work(worker);
            // Everything the thread did happens before its join; Qt's join does not show that
            // to the thread sanitizer, so it is marked.
            handoff_sent(&worker);
        }));
        worker.thread->start();
    }
}

void QueueRunner::join_ended_locked() {
    for (auto it = _workers.begin(); it != _workers.end();) {
        if (!it->ended) {
            ++it;
            continue;
        }
        // Ended workers take the lock no more: this wait is short.
        it->thread->wait();
        handoff_received(&*it);
        it = _workers.erase(it);
    }
}

void QueueRunner::_add_wanted_workers() {
    std::lock_guard lock(_mutex);
    add_workers_locked();
}

bool QueueRunner::should_end_locked(const Worker&) const {
    // A queue this process does not own hands out no job: there is nothing to take.
    return !_started || _live_workers > jobs_at_once() || !_queue_manager.runs_jobs();
}

std::optional<MuxJob> QueueRunner::next_job_locked() const {
    // Outputs still to be written ahead of the job looked at: the running jobs', and those of
    // the queued jobs before it that wait themselves.
    QStringList pending_outputs;
    for (const Worker& w : _workers)
        if (w.job)
            pending_outputs << w.output_file;
    for (MuxJob& job : _queue_manager.get_queued_jobs()) {
        const bool taken = std::any_of(_workers.begin(), _workers.end(), [&job](const Worker& w) {
            return w.job && *w.job == job.job_id;
        });
        if (taken)
            continue;
        const QStringList inputs = job_input_files(job);
        // One file written twice at once, or read before the job before it has written it.
        const bool waits = std::any_of(
            pending_outputs.cbegin(), pending_outputs.cend(), [&](const QString& pending) {
                return same_output_file(pending, job.output_file) ||
                       std::any_of(inputs.cbegin(), inputs.cend(), [&](const QString& input) {
                           return same_output_file(pending, input);
                       });
            });
        if (!waits)
            return std::move(job);
        pending_outputs << job.output_file;
    }
    return std::nullopt;
}

void QueueRunner::work(Worker& worker) {
    bool last = false;
    bool ran_out = false;
    {
        std::unique_lock lock(_mutex);
        while (!should_end_locked(worker)) {
            if (std::optional<MuxJob> job = next_job_locked()) {
                worker.job = job->job_id;
                worker.output_file = job->output_file;
                lock.unlock();
                run_job(worker, *job);
                lock.lock();
                worker.job.reset();
                worker.output_file.clear();
                _changed.notify_all();
                // A larger N takes effect as a job ends.
                if (_started && _live_workers < jobs_at_once())
                    emit _workers_wanted();
                continue;
            }
            const bool others_run = std::any_of(_workers.begin(), _workers.end(),
                                                [](const Worker& w) { return w.job.has_value(); });
            if (!others_run) {
                // Nothing queued that could be taken, and nothing running that could free one.
                _started = false;
                _ran_out = true;
                _changed.notify_all();
                break;
            }
            _changed.wait(lock);
        }
        worker.ended = true;
        last = --_live_workers == 0;
        ran_out = _ran_out;
        _changed.notify_all();
    }
    if (last)
        emit ended(ran_out);
}

void QueueRunner::run_job(Worker& worker, const MuxJob& job) {
    try {
        worker.muxer.mux_from_job(job);
        emit job_finished(job.job_id);
    } catch (...) {
        const QString text = failure_text(job);
        LOG().error(text);
        // For this worker's own run only, or the job it never took: a cancel, a retry or a
        // later run that came meanwhile stands.
        const std::optional<QueueManager::RunToken> run = worker.muxer.last_run();
        const bool recorded =
            run ? _queue_manager.end_processing(job.job_id, *run, JobStatus::FAILED, text)
                : _queue_manager.fail_queued(job.job_id, text);
        if (recorded)
            emit job_failed(job.job_id, text);
        else
            emit job_finished(job.job_id);
    }
}

} // namespace quillane
