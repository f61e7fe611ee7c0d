#pragma once

#include "instance/queue_service.h"

namespace quillane {

class MainWindow;

// The window as the owner of the queue for quillane-cli's commands: its Output page's queue
// and runner, built when first asked for. Jobs added this way show in the table at once, and
// the status bar says they came from the command line.
class WindowQueueHost : public QueueHost {
public:
    explicit WindowQueueHost(MainWindow& window) : _window(window) {}

    QueueManager& owned_queue() override;
    QueueRunner& runner() override;
    void start_runner() override;
    void stop_runner() override;
    void jobs_added(int count) override;

private:
    MainWindow& _window;
};

} // namespace quillane
