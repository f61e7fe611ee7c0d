#include "cli/cli_queue.h"

#include "cli/cli_error.h"
#include "core/queue/queue_storage.h"

#include <QDir>
#include <QLockFile>

#include <cstdio>
#include <mutex>

namespace quillane::cli {

struct CliQueue::SaveWatch : QueueCallback {
    void on_save_failed(const QString& message) override {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = message;
    }
    mutable std::mutex mutex;
    std::optional<QString> failure;
};

std::optional<QString> lock_owner_text(const QString& lock_file) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(lock_file).getLockInfo(&pid, &host, &application))
        return std::nullopt;
    QString text = QStringLiteral("process %1").arg(pid);
    if (!application.isEmpty())
        text += QStringLiteral(" (%1)").arg(application);
    if (!host.isEmpty())
        text += QStringLiteral(" on host '%1'").arg(host);
    return text;
}

std::unique_ptr<QueueStorage> CliQueue::open_store() {
    std::unique_ptr<QueueStorage> store;
    try {
        store = std::make_unique<QueueStorage>();
    } catch (const std::exception& e) {
        throw CliError(QStringLiteral("cannot open the queue file %1: %2")
                           .arg(QDir::toNativeSeparators(QueueStorage::default_path()),
                                QString::fromUtf8(e.what())));
    }
    if (!store->owns_file()) {
        const QString lock_file = store->db_path() + QStringLiteral(".lock");
        const std::optional<QString> owner = lock_owner_text(lock_file);
        QString application;
        QLockFile(lock_file).getLockInfo(nullptr, nullptr, &application);
        throw QueueInUse(
            QStringLiteral("the queue %1 is in use by another Quillane (%2, lock file %3); add "
                           "and run jobs there, or close it and try again")
                .arg(QDir::toNativeSeparators(store->db_path()),
                     owner.value_or(QStringLiteral("owner unknown")),
                     QDir::toNativeSeparators(lock_file)),
            application);
    }
    return store;
}

CliQueue::CliQueue() : CliQueue(open_store()) {}

CliQueue::CliQueue(std::unique_ptr<QueueStorage> store)
    : _save_watch(std::make_unique<SaveWatch>()) {
    if (const std::optional<QString> notice = _queue.enable_persistence(std::move(store)))
        std::fprintf(stderr, "quillane-cli: %s\n", qPrintable(*notice));
    _queue.register_callback(_save_watch.get());
}

CliQueue::~CliQueue() {
    _queue.unregister_callback(_save_watch.get());
}

std::optional<QString> CliQueue::save_failure() const {
    std::lock_guard lock(_save_watch->mutex);
    return _save_watch->failure;
}

QUuid CliQueue::resolve_id(const QString& id_or_prefix) const {
    const QString wanted = id_or_prefix.trimmed().toLower();
    if (wanted.isEmpty())
        throw CliError(QStringLiteral("an empty job id names no job"));
    std::optional<QUuid> found;
    for (const JobSummary& job : _queue.get_job_summaries()) {
        if (!job.job_id.toString(QUuid::WithoutBraces).startsWith(wanted))
            continue;
        if (found)
            throw CliError(
                QStringLiteral("'%1' names several jobs; give more of the id").arg(id_or_prefix));
        found = job.job_id;
    }
    if (!found)
        throw CliError(QStringLiteral("no job with the id '%1' in the queue").arg(id_or_prefix));
    return *found;
}

QString short_id(const QUuid& job_id) {
    return job_id.toString(QUuid::WithoutBraces).left(8);
}

} // namespace quillane::cli
