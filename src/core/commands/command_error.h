#pragma once

#include <QString>

#include <stdexcept>

namespace quillane {

// quillane-cli's exit statuses.
enum ExitStatus : int {
    EXIT_OK = 0,
    // A job failed, or some input could not be made a job.
    EXIT_FAILED = 1,
    // A usage or set-up error: bad arguments, no such path, no MP4Box, the queue in use.
    EXIT_USAGE = 2,
    // Stopped by SIGINT, SIGTERM or SIGHUP (128 + SIGINT, as shells report it).
    EXIT_INTERRUPTED = 130,
};

// Ends a quillane-cli command: "quillane-cli: <message>" goes to standard error and the program
// exits with the status (the same whether the command ran here or at the queue's owner).
class CommandError : public std::runtime_error {
public:
    CommandError(const QString& message, int status = EXIT_USAGE)
        : std::runtime_error(message.toStdString()), _message(message), _status(status) {}
    const QString& message() const { return _message; }
    int status() const { return _status; }

private:
    QString _message;
    int _status;
};

} // namespace quillane
