#pragma once

#include "core/commands/command_output.h"
#include "core/queue/queue_manager.h"

#include <QList>
#include <QMetaObject>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace quillane {

class QueueRunner;

// What `run` prints while the queue's runner works, wherever it runs: each job's start and
// progress, a line when it ends ("completed ID OUTPUT", "failed ID OUTPUT: reason", ...), and
// at the end the exit status. Registered with the queue and the runner for its lifetime.
class RunReport : public QueueCallback {
public:
    RunReport(QueueManager& queue, QueueRunner& runner, CommandOutput& output);
    ~RunReport() override;
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // Once the runner has ended: EXIT_INTERRUPTED when the run was stopped; else EXIT_FAILED
    // when a job failed or a job's status could not be stored (each such job is named on the
    // output's error side), EXIT_OK when every job completed and was stored.
    int finish(bool interrupted);

    void on_job_status_changed(const MuxJob& job) override;
    void on_job_progress(const MuxJob& job, double progress, const QString& message) override;

private:
    void _report_end(const QUuid& job_id);

    QueueManager& _queue;
    CommandOutput& _output;
    const int _count;
    std::atomic<int> _started{0};
    std::atomic<int> _failed{0};
    std::mutex _mutex;
    // The jobs whose end was reported, for the check that their status was stored.
    QList<QUuid> _ended;
    QMetaObject::Connection _finished_connection;
    QMetaObject::Connection _failed_connection;
};

} // namespace quillane
