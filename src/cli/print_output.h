#pragma once

#include "cli/progress_report.h"
#include "core/commands/command_output.h"

namespace quillane::cli {

// A command's output on this program's standard output and error; a run's progress as the
// progress report shows it.
class PrintOutput : public CommandOutput {
public:
    void out(const QString& line) override;
    void err(const QString& line) override;
    void job_started(const QUuid& id, int number, int count, const QString& name) override;
    void job_progress(const QUuid& id, double percent, const QString& stage) override;
    void job_ended(const QUuid& id) override;
    // Clears the progress line before the program ends.
    void clear_progress() { _progress.clear(); }

private:
    ProgressReport _progress;
};

} // namespace quillane::cli
