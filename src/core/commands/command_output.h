#pragma once

#include <QString>
#include <QUuid>

namespace quillane {

// Where a quillane-cli command's output goes: the program's own standard output and error when
// it runs the command itself, the connection back to it when the queue's owner does. Lines are
// given without their newline. Callable from any thread.
class CommandOutput {
public:
    virtual ~CommandOutput() = default;
    virtual void out(const QString& line) = 0;
    virtual void err(const QString& line) = 0;
    // A run's progress: job `number` of `count` starts, moves on, ends.
    virtual void job_started(const QUuid& id, int number, int count, const QString& name) = 0;
    virtual void job_progress(const QUuid& id, double percent, const QString& stage) = 0;
    virtual void job_ended(const QUuid& id) = 0;
};

} // namespace quillane
