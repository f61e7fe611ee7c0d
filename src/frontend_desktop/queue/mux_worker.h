#pragma once

#include "core/queue/queue_manager.h"
#include "core/mux/video_muxer.h"

#include <QThread>
#include <QUuid>

#include <atomic>

namespace quillane {

// Runs the queue's QUEUED jobs one after another, in queue order, on its own thread and through
// its own engine. stop() lets the job in progress end and takes no further one.
class MuxWorker : public QThread {
    Q_OBJECT
public:
    // The path source goes to the engine (by default the settings' mp4box_path).
    explicit MuxWorker(QueueManager& queue_manager, QObject* parent = nullptr,
                       VideoMuxer::PathSource mp4box_path = {});
    // Stops and waits: a worker is never destroyed while its thread runs.
    ~MuxWorker() override;

    void stop() { is_running = false; }

    QueueManager& queue_manager;
    VideoMuxer muxer;
    // Written on the user interface thread, read by the worker loop.
    std::atomic<bool> is_running{true};

signals:
    // A job's run returned, whatever outcome the engine recorded; also a run that raised after
    // it had lost the job (a cancel meanwhile stands and nothing was recorded).
    void job_finished(const QUuid& job_id);
    // An error escaped the engine during a job's run and was recorded as the job's failure.
    void job_failed(const QUuid& job_id, const QString& error);

protected:
    void run() override;
};

} // namespace quillane
