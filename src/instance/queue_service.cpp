/*
 * Answers queue requests in the process that owns the queue. take() decodes a request and obtains
 * the owned queue; a run is then followed on this object's thread by a RunFollower, while the
 * other commands each run on a worker thread. A reply that is carried through ends with an exit
 * message, is closed, and is deleted later on the server's thread. _threads holds the workers
 * whose end has not been handled yet, so that the destructor can wait for them.
 */
#include "instance/queue_service.h"

#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/commands/run_report.h"
#include "core/logger.h"
#include "core/queue/queue_runner.h"
#include "core/utils/thread_handoff.h"
#include "instance/instance_channel.h"
#include "instance/queue_channel.h"
#include "instance/queue_messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace quillane {

namespace {
// The reply's messages, sent from whichever thread the command writes on.
MessageOutput reply_output(QueueReply* reply) {
    // The lambda holds the bare pointer, so the output must not be used after the reply is
    // deleted.
    return MessageOutput([reply](const QByteArray& message) { reply->send(message); });
}

// The last message; the reply is closed. The caller deletes it, on the server's thread.
void end_reply(QueueReply* reply, int status) {
    reply->send(exit_message(status));
    reply->close();
}

// On the server's thread.
void finish_reply(QueueReply* reply, int status) {
    end_reply(reply, status);
    reply->deleteLater();
}

int count_of(QueueManager& queue, JobStatus status) {
    int count = 0;
    for (const JobSummary& job : queue.get_job_summaries())
        count += job.status == status ? 1 : 0;
    return count;
}
} // namespace

// One followed run: reports the owner's runner until it has ended, or until the caller stops
// it (its jobs then go back) or goes away (they go on).
class QueueService::RunFollower : public QObject {
public:
    // The follower is a child of the reply: deleting the reply deletes the follower and with it
    // these connections.
    RunFollower(QueueHost& host, QueueManager& queue, QueueRunner& runner, QueueReply* reply)
        : QObject(reply), _host(host), _runner(runner), _reply(reply), _output(reply_output(reply)),
          _report(queue, runner, _output) {
        // If the runner has been started again by then, nothing is finished, and the follower
        // waits for the next end.
        connect(
            &runner, &QueueRunner::ended, this,
            [this] {
                // Queued: the owner's own handler of the end (which may start the runner again for
                // a job added meanwhile) has run by now.
                if (!_runner.is_started())
                    _finish(false);
            },
            Qt::QueuedConnection);
        connect(reply, &QueueReply::message_received, this, [this](const QByteArray& message) {
            if (!is_stop_message(message) || _done)
                return;
            LOG().info(QStringLiteral("quillane-cli asked to stop the run it follows"));
            // The runner's end is delivered through the event queue, so _finish(true) can come
            // first even if the runner ends inside stop_runner(). The later _finish(false) then
            // finds _done set and does nothing.
            _host.stop_runner();
            _finish(true);
        });
        connect(reply, &QueueReply::gone, this, [this] {
            // Nobody follows any more; the jobs go on.
            _done = true;
        });
    }

private:
    // A stop and the runner's end can both lead here; the exchange lets the first one through, so
    // a single exit message is sent and the reply is handed to deleteLater once.
    void _finish(bool interrupted) {
        if (std::exchange(_done, true))
            return;
        // The report is finished before finish_reply is entered, so whatever it still writes goes
        // out ahead of the exit message.
        finish_reply(_reply, _report.finish(interrupted));
    }

    QueueHost& _host;
    QueueRunner& _runner;
    QueueReply* _reply;
    // Must stay declared before _report, which is constructed from it.
    MessageOutput _output;
    RunReport _report;
    bool _done = false;
};

QueueService::QueueService(QueueHost& host, QObject* parent) : QObject(parent), _host(host) {}

QueueService::~QueueService() {
    // wait() runs no event loop, so the queued handlers of finished, which would change _threads
    // and delete the threads themselves, cannot run during this loop.
    for (QThread* thread : std::as_const(_threads)) {
        thread->wait();
        delete thread;
    }
}

void QueueService::serve(InstanceServer& server) {
    connect(&server, &InstanceServer::queue_request_received, this, &QueueService::take);
}

void QueueService::take(const QByteArray& message, QueueReply* reply) {
    // A message that is no request of this protocol version and a request that cannot be decoded
    // end the same way: an error line, then EXIT_USAGE.
    const std::optional<QByteArray> request_json = request_of(message);
    const std::optional<QueueRequest> request =
        request_json ? request_from_json(*request_json) : std::nullopt;
    if (!request) {
        MessageOutput output = reply_output(reply);
        output.err(QStringLiteral("quillane-cli: the Quillane that owns the queue (process %1) "
                                  "does not understand this quillane-cli's request: are both "
                                  "the same version?")
                       .arg(QCoreApplication::applicationPid()));
        finish_reply(reply, EXIT_USAGE);
        return;
    }
    LOG().info(QStringLiteral("quillane-cli asks: %1 %2")
                   .arg(queue_command_name(request->command), request->arguments.join(' ')));
    // Stays null if owned_queue() throws; the status from run_reported then ends the reply and no
    // command is started.
    QueueManager* queue = nullptr;
    {
        MessageOutput output = reply_output(reply);
        const int status = run_reported(
            [&] {
                queue = &_host.owned_queue();
                return EXIT_OK;
            },
            output);
        if (!queue) {
            finish_reply(reply, status);
            return;
        }
    }
    // The lambdas below copy this request, because they run on a worker thread after take() has
    // returned.
    const QueueRequest r = *request;
    switch (r.command) {
    case QueueCommand::Run:
        _serve_run(*queue, reply);
        return;
    case QueueCommand::Add: {
        // Counted before the worker starts, to compare with the count after it has ended: 3 queued
        // before and 5 after tells the host of 2, and without growth the host is not called.
        const int queued_before = count_of(*queue, JobStatus::QUEUED);
        _run_on_thread(
            reply, [queue, r](CommandOutput& output) { return command_add(*queue, r, output); },
            [this, queue, queued_before] {
                if (const int added = count_of(*queue, JobStatus::QUEUED) - queued_before;
                    added > 0)
                    _host.jobs_added(added);
            });
        return;
    }
    case QueueCommand::List:
        _run_on_thread(reply, [queue, r](CommandOutput& output) {
            const QString text = r.json ? list_json(queue->get_all_jobs())
                                        : list_lines(queue->get_job_summaries()).chopped(1);
            // Empty text is not sent, so the caller gets just the exit message and no blank line.
            if (!text.isEmpty())
                output.out(text);
            return int(EXIT_OK);
        });
        return;
    case QueueCommand::Retry:
        _run_on_thread(
            reply, [queue, r](CommandOutput& output) { return command_retry(*queue, r, output); });
        return;
    case QueueCommand::Remove:
        _run_on_thread(
            reply, [queue, r](CommandOutput& output) { return command_remove(*queue, r, output); });
        return;
    case QueueCommand::ClearCompleted:
        _run_on_thread(reply, [queue](CommandOutput& output) {
            return command_clear_completed(*queue, output);
        });
        return;
    }
}

void QueueService::_run_on_thread(QueueReply* reply, std::function<int(CommandOutput&)> command,
                                  std::function<void()> afterwards) {
    // The worker closes the reply but leaves its deletion to the finished handler. handoff_sent
    // marks its last use of the reply and pairs with handoff_received there.
    QThread* thread = QThread::create([reply, command = std::move(command)] {
        MessageOutput output = reply_output(reply);
        end_reply(reply, run_reported([&] { return command(output); }, output));
        handoff_sent(reply);
    });
    _threads << thread;
    // Connected before start(), so that even a very short command cannot finish unnoticed.
    connect(thread, &QThread::finished, this,
            [this, thread, reply, afterwards = std::move(afterwards)] {
                // Taken off the list before it is deleted, so that the destructor never meets a
                // deleted thread.
                _threads.removeOne(thread);
                // finished is emitted while the thread is still winding down; it may be deleted
                // only once wait() has returned.
                thread->wait();
                delete thread;
                handoff_received(reply); // the thread's last use of it
                reply->deleteLater();
                // Comes after the worker has closed the reply, so the caller may already have its
                // exit status when this runs.
                if (afterwards)
                    afterwards();
            });
    thread->start();
}

void QueueService::_serve_run(QueueManager& queue, QueueReply* reply) {
    MessageOutput output = reply_output(reply);
    QueueRunner* runner = nullptr;
    const int status = run_reported(
        [&] {
            // Jobs in progress count too: with nothing queued but one job processing, the caller
            // still gets a run to follow. With neither, runner stays null and the reply ends with
            // EXIT_OK.
            if (queue.get_queued_jobs().empty() && count_of(queue, JobStatus::PROCESSING) == 0) {
                output.err(QStringLiteral("quillane-cli: no queued jobs"));
                return int(EXIT_OK);
            }
            // Comes before runner is set, so if it throws, the run ends below with the reported
            // status and nothing is started.
            located_mp4box();
            runner = &_host.runner();
            return int(EXIT_OK);
        },
        output);
    if (!runner) {
        finish_reply(reply, status);
        return;
    }
    // Listening before the first job is taken: its start is reported too.
    new RunFollower(_host, queue, *runner, reply);
    _host.start_runner();
}

} // namespace quillane
