#pragma once

#include "core/queue/queue_manager.h"

namespace quillane {

class OutputTab;

// The output page's listener on the queue. It only re-emits the page's own signals: a change made
// on the worker thread thereby reaches the page queued on the user interface thread, one made
// on the user interface thread at once.
class DesktopQueueCallback : public QueueCallback {
public:
    explicit DesktopQueueCallback(OutputTab& page) : _page(page) {}

    void on_job_added(const MuxJob& job) override;
    void on_job_status_changed(const MuxJob& job) override;
    void on_job_progress(const MuxJob& job, double progress, const QString& message) override;
    void on_save_failed(const QString& message) override;
    void on_queue_reordered() override;

private:
    OutputTab& _page;
};

} // namespace quillane
