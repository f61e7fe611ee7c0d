#pragma once

#include <QString>

#include <mutex>

namespace quillane::cli {

// A run's progress on standard error: on a terminal one line that is rewritten in place; to a
// file or a pipe plain lines, one when the stage changes or another tenth of the job is done,
// so that a log stays short. Callable from any thread.
class ProgressReport {
public:
    ProgressReport();

    // The job `number` of `count` starts.
    void start_job(int number, int count, const QString& name);
    // The job's overall percentage and the engine's stage text.
    void update(double percent, const QString& stage);
    // Clears the updating line before other text is printed.
    void clear();

private:
    void _show(const QString& text);

    const bool _on_terminal;
    std::mutex _mutex;
    QString _prefix;
    QString _last_stage;
    int _last_tenth = -1;
    bool _line_shown = false;
};

} // namespace quillane::cli
