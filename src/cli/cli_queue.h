#pragma once

#include "core/commands/command_error.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillane::cli {

// The queue file is owned by another process; owner_application is the program name its lock
// file records ("quillane-cli" for this program, empty when it names none).
class QueueInUse : public CommandError {
public:
    QueueInUse(const QString& message, const QString& owner_application)
        : CommandError(message), owner_application(owner_application) {}
    QString owner_application;
};

// The program name quillane-cli records in the lock files it holds.
inline const QString CLI_APPLICATION_NAME = QStringLiteral("quillane-cli");

// The queue file, opened and owned by this process for the command's time, its jobs loaded.
// Throws QueueInUse when another process owns it, CommandError (EXIT_USAGE) when it cannot be
// opened or (for a command that changes it) cannot be written; what loading set aside is said on
// standard error.
class CliQueue {
public:
    enum class Use { Read, Change };
    // The queue file's store, owned by this process; throws as the constructor does.
    static std::unique_ptr<QueueStorage> open_store(Use use);

    explicit CliQueue(Use use);
    // Loads the jobs from a store open_store() gave.
    explicit CliQueue(std::unique_ptr<QueueStorage> store);

    QueueManager& queue() { return _queue; }

private:
    QueueManager _queue;
};

} // namespace quillane::cli
