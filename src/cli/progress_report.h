#pragma once

#include <QString>
#include <QUuid>

#include <mutex>
#include <vector>

namespace quillane::cli {

// A run's progress on standard error: on a terminal one line that is rewritten in place, holding
// every running job; to a file or a pipe plain lines, one when a job's stage changes or another
// tenth of it is done, so that a log stays short. Callable from any thread.
class ProgressReport {
public:
    ProgressReport();

    // The job `number` of `count` starts.
    void start_job(const QUuid& id, int number, int count, const QString& name);
    // The job's overall percentage and the engine's stage text.
    void update(const QUuid& id, double percent, const QString& stage);
    // The job ended: it leaves the line.
    void end_job(const QUuid& id);
    // Clears the updating line before other text is printed.
    void clear();

private:
    struct Job {
        QUuid id;
        QString prefix;
        QString text;
        QString last_stage;
        int last_tenth = -1;
    };
    void _show(const QString& text);
    void _clear_locked();

    const bool _on_terminal;
    std::mutex _mutex;
    // In the order they started.
    std::vector<Job> _jobs;
    bool _line_shown = false;
};

} // namespace quillane::cli
