#include "frontend_desktop/instance/window_queue_host.h"

#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/queue/queue_storage.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include <QCoreApplication>
#include <QDir>

namespace quillane {

namespace {
constexpr int ADDED_TIP_MS = 5000;
}

QueueManager& WindowQueueHost::owned_queue() {
    QueueManager& queue = _window.output_page().queue_manager;
    // The file's lock named this window a moment ago; a queue it does not hold runs nothing.
    if (!queue.has_persistence() || !queue.runs_jobs())
        throw CommandError(
            QStringLiteral("the Quillane window (process %1) does not hold the queue file %2; "
                           "try again")
                .arg(QCoreApplication::applicationPid())
                .arg(QDir::toNativeSeparators(QueueStorage::default_path())));
    return queue;
}

QueueRunner& WindowQueueHost::runner() {
    return *_window.output_page().runner;
}

void WindowQueueHost::start_runner() {
    _window.output_page().start_queue_unattended();
}

void WindowQueueHost::stop_runner() {
    OutputTab& page = _window.output_page();
    // The jobs go back first: the page's own stop would let them run on to their end.
    stop_and_put_back(*page.runner);
    page.stop_queue();
}

void WindowQueueHost::jobs_added(int count) {
    emit GSigs().main_window_update_status_tip(
        count == 1 ? QStringLiteral("Job added to queue from the command line")
                   : QStringLiteral("%1 jobs added to queue from the command line").arg(count),
        ADDED_TIP_MS);
}

} // namespace quillane
