/*
 * Creates the queue table's commands as actions that serve both its keys and its context menu. The
 * statuses of the selected rows are condensed by summarize() into counts, update() turns these
 * into enabled states and the Remove text, and build_menu() lists the same actions in a new menu.
 * Since menu and keys share the actions, update() has to run whenever the selection or a status
 * changes.
 */
#include "frontend_desktop/navigation/tabs/queue_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace quillane {

namespace {
QAction* table_action(QWidget* table, const QString& text, const QKeySequence& key = {}) {
    auto* action = new QAction(text, table);
    // Commands without a key are not added to the table and are reached through the menu.
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Only while the table has the focus: Delete in a text field stays the field's.
        action->setShortcutContext(Qt::WidgetShortcut);
        // A shortcut works only once its action belongs to a widget; being the action's parent is
        // not enough.
        table->addAction(action);
    }
    return action;
}
} // namespace

QueueActions::Selection QueueActions::summarize(const std::vector<JobStatus>& selected,
                                                bool queue_has_failed) {
    Selection s;
    s.count = int(selected.size());
    s.queue_has_failed = queue_has_failed;
    // Each comparison adds 0 or 1. A status matching none of them shows up only in count.
    for (JobStatus status : selected) {
        s.queued += status == JobStatus::QUEUED;
        s.processing += status == JobStatus::PROCESSING;
        s.retryable += status == JobStatus::FAILED || status == JobStatus::CANCELLED;
    }
    return s;
}

QueueActions::QueueActions(QWidget* table)
    : QObject(table), move_top(table_action(table, QStringLiteral("Move to Top"),
                                            QKeySequence(Qt::ALT | Qt::Key_Home))),
      move_up(table_action(table, QStringLiteral("Move Up"), QKeySequence(Qt::ALT | Qt::Key_Up))),
      move_down(
          table_action(table, QStringLiteral("Move Down"), QKeySequence(Qt::ALT | Qt::Key_Down))),
      move_bottom(table_action(table, QStringLiteral("Move to Bottom"),
                               QKeySequence(Qt::ALT | Qt::Key_End))),
      edit(table_action(table, QStringLiteral("Edit"))),
      retry(table_action(table, QStringLiteral("Retry"))),
      retry_all_failed(table_action(table, QStringLiteral("Retry All Failed"))),
      remove(table_action(table, QStringLiteral("Remove"), QKeySequence(QKeySequence::Delete))) {
    // An empty selection disables every command until the first real update.
    update({});
}

void QueueActions::update(const Selection& selection) {
    for (QAction* move : {move_top, move_up, move_down, move_bottom})
        move->setEnabled(selection.queued > 0);
    // Editing takes exactly one job, and not a running one.
    edit->setEnabled(selection.count == 1 && selection.processing == 0);
    retry->setEnabled(selection.retryable > 0);
    retry_all_failed->setEnabled(selection.queue_has_failed);
    // Running jobs cannot be removed: five selected with one processing gives "Remove 4 Jobs",
    // while one running job alone gives 0 and disables the command.
    const int removable = selection.count - selection.processing;
    remove->setEnabled(removable > 0);
    remove->setText(removable > 1 ? QStringLiteral("Remove %1 Jobs").arg(removable)
                                  : QStringLiteral("Remove"));
}

QMenu* QueueActions::build_menu(QWidget* parent) const {
    // The actions stay the table's children, so deleting the menu leaves them intact for the next
    // one.
    auto* menu = new QMenu(parent);
    menu->addAction(move_top);
    menu->addAction(move_up);
    menu->addAction(move_down);
    menu->addAction(move_bottom);
    menu->addSeparator();
    menu->addAction(edit);
    menu->addAction(retry);
    menu->addAction(retry_all_failed);
    menu->addSeparator();
    menu->addAction(remove);
    return menu;
}

} // namespace quillane
