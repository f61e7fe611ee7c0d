#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace quillane {

class InstanceServer;
class QueueManager;
class QueueReply;
class QueueRunner;

// The process that owns the queue file (a window, a quillane-cli run), as the commands of other
// quillane-cli calls need it. Called on the owner's main thread.
class QueueHost {
public:
    virtual ~QueueHost() = default;
    // The queue attached to its file; throws CommandError when this process does not own it.
    virtual QueueManager& owned_queue() = 0;
    // The runner of the owned queue, whose end a followed run waits for.
    virtual QueueRunner& runner() = 0;
    // Starts taking jobs unless the runner does already (MP4Box has been found).
    virtual void start_runner() = 0;
    // A followed run was stopped (Ctrl+C at its caller): no further job is taken and the
    // running ones go back to the queue, as a run of quillane-cli's own stops.
    virtual void stop_runner() = 0;
    // Jobs an add request put in the queue.
    virtual void jobs_added(int /*count*/) {}
};

// Carries out the commands quillane-cli sends to the queue's owner, through the same functions
// quillane-cli runs when it owns the queue itself, with no dialog: the caller gets the same
// lines and exit status either way. A command that reads files (add) runs on a thread of its
// own, so that a window stays responsive; a run is followed until the owner's runner has ended.
class QueueService : public QObject {
    Q_OBJECT
public:
    explicit QueueService(QueueHost& host, QObject* parent = nullptr);
    // Waits for the commands still running on their threads.
    ~QueueService() override;

    // Takes the requests the server receives from now on.
    void serve(InstanceServer& server);
    void take(const QByteArray& message, QueueReply* reply);

private:
    class RunFollower;
    void _serve_run(QueueManager& queue, QueueReply* reply);
    // Runs the command on a thread of its own; `afterwards` runs on this object's thread once
    // it has ended.
    void _run_on_thread(QueueReply* reply, std::function<int(class CommandOutput&)> command,
                        std::function<void()> afterwards = {});

    QueueHost& _host;
    QList<QThread*> _threads;
};

} // namespace quillane
