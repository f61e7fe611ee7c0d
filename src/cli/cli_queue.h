#pragma once

#include "cli/cli_error.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace quillane::cli {

// The queue file is owned by another process; owner_application is the program name its lock
// file records ("quillane-cli" for this program, empty when it names none).
class QueueInUse : public CliError {
public:
    QueueInUse(const QString& message, const QString& owner_application)
        : CliError(message), owner_application(owner_application) {}
    QString owner_application;
};

// The program name quillane-cli records in the lock files it holds.
inline const QString CLI_APPLICATION_NAME = QStringLiteral("quillane-cli");

// Where a lock file says its owner is: "process 1234 on host 'nas'"; absent when it names none.
std::optional<QString> lock_owner_text(const QString& lock_file);

// The queue file, opened and owned by this process for the command's time, its jobs loaded.
// Throws CliError (EXIT_USAGE) when another process owns it (naming that process) or it cannot
// be opened; what loading set aside is said on standard error.
class CliQueue {
public:
    // The queue file's store, owned by this process; throws as the constructor does.
    static std::unique_ptr<QueueStorage> open_store();

    CliQueue();
    // Loads the jobs from a store open_store() gave.
    explicit CliQueue(std::unique_ptr<QueueStorage> store);
    ~CliQueue();
    CliQueue(const CliQueue&) = delete;
    CliQueue& operator=(const CliQueue&) = delete;

    QueueManager& queue() { return _queue; }
    // The job an id or a unique beginning of one names (any letter case); throws CliError
    // (EXIT_USAGE) for none or several.
    QUuid resolve_id(const QString& id_or_prefix) const;
    // The first save failure since the queue was opened; absent when every change was stored.
    std::optional<QString> save_failure() const;

private:
    struct SaveWatch;
    QueueManager _queue;
    std::unique_ptr<SaveWatch> _save_watch;
};

// The eight first characters of a job's id, as list shows them.
QString short_id(const QUuid& job_id);

} // namespace quillane::cli
