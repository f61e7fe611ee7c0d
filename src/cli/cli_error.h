#pragma once

#include <QString>

#include <stdexcept>

namespace quillane::cli {

// The program's exit statuses.
enum ExitStatus : int {
    EXIT_OK = 0,
    // A job failed, or some input could not be made a job.
    EXIT_FAILED = 1,
    // A usage or set-up error: bad arguments, no such path, no MP4Box, the queue in use.
    EXIT_USAGE = 2,
    // Stopped by SIGINT or SIGTERM (128 + SIGINT, as shells report it).
    EXIT_INTERRUPTED = 130,
};

// Ends the command: main prints "quillane-cli: <message>" on standard error and exits with
// the status.
class CliError : public std::runtime_error {
public:
    CliError(const QString& message, int status = EXIT_USAGE)
        : std::runtime_error(message.toStdString()), _message(message), _status(status) {}
    const QString& message() const { return _message; }
    int status() const { return _status; }

private:
    QString _message;
    int _status;
};

} // namespace quillane::cli
