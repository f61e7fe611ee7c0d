#include "frontend_desktop/queue/mux_worker.h"

#include "core/logger.h"
#include "core/utils/exception_report.h"
#include "core/utils/thread_handoff.h"

#include <QScopeGuard>

namespace quillane {

namespace {
// The failure text for a job whose run raised; call it inside the catch block.
QString failure_text(const MuxJob& job) {
    const QString traceback =
        QStringLiteral("%1\n  raised in VideoMuxer::mux_from_job\n  called by MuxWorker::run for "
                       "job %2 (output %3)")
            .arg(current_exception_report(), job.id_text(), job.output_file);
    return QStringLiteral("Muxing failed: %1\n\nTraceback:\n%2")
        .arg(current_exception_message(), traceback);
}
} // namespace

MuxWorker::MuxWorker(QueueManager& queue_manager, QObject* parent,
                     VideoMuxer::PathSource mp4box_path)
    : QThread(parent), queue_manager(queue_manager),
      muxer(nullptr, queue_manager, std::move(mp4box_path)) {}

MuxWorker::~MuxWorker() {
    stop();
    wait();
    handoff_received(this);
}

void MuxWorker::run() {
    // Everything run() touched happens before the destructor's wait() returns; Qt's join does
    // not show that to the thread sanitizer, so it is marked.
    const auto ended = qScopeGuard([this] { handoff_sent(this); });
    // A queue this window does not run hands out no job: there is nothing to take.
    while (is_running && queue_manager.runs_jobs()) {
        const std::vector<MuxJob> queued = queue_manager.get_queued_jobs();
        if (queued.empty())
            return;
        const MuxJob& next = queued.front();
        try {
            muxer.mux_from_job(next);
            emit job_finished(next.job_id);
        } catch (...) {
            const QString text = failure_text(next);
            LOG().error(text);
            // For this worker's own run only, or the job it never took: a cancel, a retry or a
            // later run that came meanwhile stands.
            const std::optional<QueueManager::RunToken> run = muxer.last_run();
            const bool recorded =
                run ? queue_manager.end_processing(next.job_id, *run, JobStatus::FAILED, text)
                    : queue_manager.fail_queued(next.job_id, text);
            if (recorded)
                emit job_failed(next.job_id, text);
            else
                emit job_finished(next.job_id);
        }
    }
}

} // namespace quillane
