/*
 * Gets a command its queue: the queue file is opened, its ownership checked, and its store handed
 * to a queue manager that loads the jobs. A failure to open or own the file becomes an exception
 * that names it, so a finished CliQueue rests on a store this process owns. open_store() can also
 * be called alone and its result passed to the second constructor later.
 */
#include "cli/cli_queue.h"

#include "core/queue/queue_storage.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>

namespace quillane::cli {

namespace {
// Where a lock file says its owner is, and the program it names (empty when none).
std::optional<QString> lock_owner_text(const QString& lock_file, QString& application) {
    qint64 pid = 0;
    QString host;
    if (!QLockFile(lock_file).getLockInfo(&pid, &host, &application))
        return std::nullopt;
    // Process 412 named quillane-cli on host nas reads "process 412 (quillane-cli) on host 'nas'";
    // an empty name or host is left out.
    QString text = QStringLiteral("process %1").arg(pid);
    if (!application.isEmpty())
        text += QStringLiteral(" (%1)").arg(application);
    if (!host.isEmpty())
        text += QStringLiteral(" on host '%1'").arg(host);
    return text;
}
} // namespace

std::unique_ptr<QueueStorage> CliQueue::open_store(Use use) {
    std::unique_ptr<QueueStorage> store;
    try {
        store = std::make_unique<QueueStorage>();
    } catch (const std::exception& e) {
        throw CommandError(QStringLiteral("cannot open the queue file %1: %2")
                               .arg(QDir::toNativeSeparators(QueueStorage::default_path()),
                                    QString::fromUtf8(e.what())));
    }
    // A store can be built without owning its file, so ownership is asked for separately. The
    // owner's program name travels in the exception, so that callers can choose how to reach it.
    if (!store->owns_file()) {
        const QString lock_file = store->db_path() + QStringLiteral(".lock");
        QString application;
        const std::optional<QString> owner = lock_owner_text(lock_file, application);
        throw QueueInUse(
            QStringLiteral("the queue %1 is in use by another Quillane (%2, lock file %3); add "
                           "and run jobs there, or close it and try again")
                .arg(QDir::toNativeSeparators(store->db_path()),
                     owner.value_or(QStringLiteral("owner unknown")),
                     QDir::toNativeSeparators(lock_file)),
            application);
    }
    // Changes kept in this process alone would be reported as made and then lost.
    if (use == Use::Change && store->is_read_only())
        throw CommandError(
            QStringLiteral("the queue file %1 cannot be written: its lock file %2 cannot be made "
                           "(is the folder %3 writable?)")
                .arg(QDir::toNativeSeparators(store->db_path()),
                     QDir::toNativeSeparators(store->db_path() + QStringLiteral(".lock")),
                     QDir::toNativeSeparators(QFileInfo(store->db_path()).absolutePath())));
    return store;
}

CliQueue::CliQueue(Use use) : CliQueue(open_store(use)) {}

CliQueue::CliQueue(std::unique_ptr<QueueStorage> store) {
    // The store belongs to the queue from here on. A notice goes to standard error, which keeps
    // standard output for results.
    if (const std::optional<QString> notice = _queue.enable_persistence(std::move(store)))
        std::fprintf(stderr, "quillane-cli: %s\n", qPrintable(*notice));
}

} // namespace quillane::cli
