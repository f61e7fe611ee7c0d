#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/commands/queue_commands.h"
#include "core/commands/run_report.h"
#include "core/logger.h"
#include "core/queue/queue_runner.h"
#if defined(QUILLANE_CLI_SERVES)
#include "instance/instance_channel.h"
#include "instance/queue_service.h"
#endif

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace quillane::cli {

namespace {
// This run's queue and runner, as the commands of other quillane-cli calls reach them while it
// owns the queue.
class CliRunHost
#if defined(QUILLANE_CLI_SERVES)
    : public QueueHost
#endif
{
public:
    CliRunHost(QueueManager& queue, QueueRunner& runner) : _queue(queue), _runner(runner) {}
    QueueManager& owned_queue() {
        return _queue;
    }
    QueueRunner& runner() {
        return _runner;
    }
    void start_runner() {
        if (!_stopped && !_runner.is_started())
            _runner.start();
    }
    void stop_runner() {
        _stopped = true;
        stop_and_put_back(_runner);
    }
    bool stopped() const {
        return _stopped;
    }

private:
    QueueManager& _queue;
    QueueRunner& _runner;
    bool _stopped = false;
};
} // namespace

int command_run(PrintOutput& output) {
    CliQueue cli_queue(CliQueue::Use::Change);
    QueueManager& queue = cli_queue.queue();
    if (queue.get_queued_jobs().empty()) {
        output.err(QStringLiteral("quillane-cli: no queued jobs"));
        return EXIT_OK;
    }
    const QString mp4box = located_mp4box();
    LOG().info(QStringLiteral("quillane-cli run with %1").arg(mp4box));

    QueueRunner runner(queue, [mp4box] { return mp4box; });
    RunReport report(queue, runner, output);
    CliRunHost host(queue, runner);
    QEventLoop loop;
#if defined(QUILLANE_CLI_SERVES)
    // While this run owns the queue, other calls (list, add, a second run) are served here.
    InstanceServer server;
    QueueService service(host);
    service.serve(server);
    if (const QString socket = queue_socket_name(); !socket.isEmpty())
        server.listen(socket);
#endif
    StopSignals stop_signals;
    QSocketNotifier signalled(stop_signals.wake_fd(), QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &loop, [&] {
        if (!stop_signals.take_wake())
            return;
        LOG().info(QStringLiteral("quillane-cli: stopping on a signal"));
        host.stop_runner();
        loop.quit();
    });
    // A runtime that delivers a signal only when the thread calls into it (the thread
    // sanitizer's) gets its chance now and then.
    QTimer wake;
    wake.start(200);
    QObject::connect(
        &runner, &QueueRunner::ended, &loop, [&] { loop.quit(); }, Qt::QueuedConnection);
    runner.start();
    loop.exec();
    runner.wait();
    // The followers of this run hear its end before it goes.
    QCoreApplication::processEvents();
    output.clear_progress();
    return report.finish(host.stopped());
}

} // namespace quillane::cli
