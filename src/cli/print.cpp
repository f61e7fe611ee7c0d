/*
 * Writes a command's lines to standard output and standard error, flushing after each so that they
 * appear at once, and passes job progress on to the progress report.
 */
#include "cli/commands.h"
#include "cli/print_output.h"

#include <cstdio>

namespace quillane::cli {

void print_out(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void print_err(const QString& line) {
    // Flushed first, so that the two streams keep their order when they share a terminal or file.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void PrintOutput::out(const QString& line) {
    print_out(line);
}

void PrintOutput::err(const QString& line) {
    // The progress line shares standard error and would run into the message.
    _progress.clear();
    print_err(line);
}

void PrintOutput::job_started(const QUuid& id, int number, int count, const QString& name) {
    _progress.start_job(id, number, count, name);
}

void PrintOutput::job_progress(const QUuid& id, double percent, const QString& stage) {
    _progress.update(id, percent, stage);
}

void PrintOutput::job_ended(const QUuid& id) {
    _progress.end_job(id);
}

} // namespace quillane::cli
