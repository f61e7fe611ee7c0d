// Where a command runs: here, on the queue file this process owns for the command's time, or at
// the process that owns it (a window, a quillane-cli run), which carries it out the same way.
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "core/commands/queue_commands.h"
#if defined(QUILLANE_CLI_SERVES)
#include "instance/instance_channel.h"
#include "instance/queue_channel.h"
#include "instance/queue_messages.h"
#endif

#include <QDeadlineTimer>
#include <QThread>

namespace quillane::cli {

namespace {
int list_here(bool json, PrintOutput& output) {
    std::unique_ptr<QueueStorage> store = CliQueue::open_store(CliQueue::Use::Read);
    std::optional<std::vector<JobSummary>> summaries;
    // A script may call list often on a long queue: the rows' summaries are read alone while
    // they read as they stand; anything to mend or say is left to the whole load below.
    if (!json && !store->opening_notice())
        summaries = store->read_summaries();
    QString text;
    if (summaries) {
        text = list_lines(*summaries);
    } else {
        CliQueue cli_queue(std::move(store));
        text = json ? list_json(cli_queue.queue().get_all_jobs()) + QLatin1Char('\n')
                    : list_lines(cli_queue.queue().get_job_summaries());
    }
    if (!text.isEmpty())
        output.out(text.chopped(1));
    return EXIT_OK;
}

// The owner's answer; absent when no owner answers there.
std::optional<int> run_at_owner(const QueueRequest& request, const QueueInUse& in_use,
                                PrintOutput& output) {
#if defined(QUILLANE_CLI_SERVES)
    const QString socket = in_use.owner_application == CLI_APPLICATION_NAME
                               ? queue_socket_name()
                               : instance_socket_name();
    if (socket.isEmpty())
        return std::nullopt;
    ReplyPlayer player(output);
    // A followed run is stopped at the owner by Ctrl+C here, as a run of this program's own.
    std::optional<StopSignals> stop_signals;
    if (request.command == QueueCommand::Run)
        stop_signals.emplace();
    bool stop_sent = false;
    const bool reached = call_queue_owner(
        socket, request_message(request_to_json(request)),
        [&player](const QByteArray& message) { player.take(message); },
        stop_signals ? stop_signals->wake_fd() : -1,
        [&]() -> QByteArray {
            if (!stop_signals->take_wake() || std::exchange(stop_sent, true))
                return {};
            return stop_message();
        });
    if (!reached)
        return std::nullopt;
    output.clear_progress();
    if (!player.exit_status())
        throw CommandError(in_use.message() +
                           QStringLiteral(" (it ended its answer to this command without a "
                                          "status: see its log)"));
    return *player.exit_status();
#else
    Q_UNUSED(request);
    Q_UNUSED(in_use);
    Q_UNUSED(output);
    return std::nullopt;
#endif
}
} // namespace

int run_here(const QueueRequest& request, PrintOutput& output) {
    switch (request.command) {
    case QueueCommand::List:
        return list_here(request.json, output);
    case QueueCommand::Run:
        return command_run(output);
    default:
        break;
    }
    CliQueue cli_queue(CliQueue::Use::Change);
    QueueManager& queue = cli_queue.queue();
    switch (request.command) {
    case QueueCommand::Add:
        return command_add(queue, request, output);
    case QueueCommand::Retry:
        return command_retry(queue, request, output);
    case QueueCommand::Remove:
        return command_remove(queue, request, output);
    default:
        return command_clear_completed(queue, output);
    }
}

int run_queue_command(const QueueRequest& request, PrintOutput& output) {
    // Another quillane-cli holds the queue only for its command's moment, unless it runs it
    // (and then answers): this one waits its turn for a while.
    const QDeadlineTimer patience(10000);
    while (true) {
        try {
            return run_here(request, output);
        } catch (const QueueInUse& in_use) {
            if (const std::optional<int> status = run_at_owner(request, in_use, output))
                return *status;
            if (in_use.owner_application != CLI_APPLICATION_NAME || patience.hasExpired())
                throw CommandError(in_use.message() +
                                   QStringLiteral(" (it does not answer quillane-cli)"));
            QThread::msleep(100);
        }
    }
}

} // namespace quillane::cli
