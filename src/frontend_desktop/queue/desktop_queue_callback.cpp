/*
 * Turns queue notifications into signals of the output page; job events hand over the job's id,
 * plus figure and message for progress, instead of the MuxJob reference, which need not outlive
 * the call when delivery is queued.
 */
#include "frontend_desktop/queue/desktop_queue_callback.h"

#include "frontend_desktop/navigation/tabs/output_tab.h"

namespace quillane {

void DesktopQueueCallback::on_job_added(const MuxJob& job) {
    emit _page._job_added_signal(job.job_id);
}

void DesktopQueueCallback::on_job_status_changed(const MuxJob& job) {
    emit _page._job_status_changed_signal(job.job_id);
}

void DesktopQueueCallback::on_job_progress(const MuxJob& job, double progress,
                                           const QString& message) {
    emit _page._job_progress_signal(job.job_id, progress, message);
}

void DesktopQueueCallback::on_save_failed(const QString& message) {
    emit _page._save_failed_signal(message);
}

void DesktopQueueCallback::on_queue_reordered() {
    emit _page._queue_reordered_signal();
}

} // namespace quillane
