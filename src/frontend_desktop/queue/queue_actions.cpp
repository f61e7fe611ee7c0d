/*
 * Turns the statuses of the selected rows into enabled and labelled commands, and hands the same
 * QAction objects to the queue table's keys and to its context menu. A caller passes the statuses
 * to summarize(), gives the result to update() and may then call build_menu(), whose entries show
 * whatever state update() left. An event filter on the table turns the menu keys into
 * menu_requested. Nothing here changes the queue: that is left to whoever connects to the actions.
 */
#include "frontend_desktop/queue/queue_actions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace quillane {

namespace {
// The action belongs to the table. One with a key must also be added to the table, since a widget
// shortcut fires only on a widget that holds the action; one without a key is reached through the
// menu.
QAction* table_action(QWidget* table, const QString& text, const QKeySequence& key = {}) {
    auto* action = new QAction(text, table);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Only while the table has the focus: Delete in a text field stays the field's.
        action->setShortcutContext(Qt::WidgetShortcut);
        table->addAction(action);
    }
    return action;
}
} // namespace

// Each comparison adds 0 or 1: one QUEUED, one PROCESSING, one FAILED and one CANCELLED row give
// count 4, queued 1, processing 1 and retryable 2. with_details stays 0, as a status does not tell
// what a row shows; the caller has to fill it in before update() can enable View Details.
QueueActions::Selection QueueActions::summarize(const std::vector<JobStatus>& selected,
                                                bool queue_has_failed) {
    Selection s;
    s.count = int(selected.size());
    s.queue_has_failed = queue_has_failed;
    for (JobStatus status : selected) {
        s.queued += status == JobStatus::QUEUED;
        s.processing += status == JobStatus::PROCESSING;
        s.retryable += status == JobStatus::FAILED || status == JobStatus::CANCELLED;
    }
    return s;
}

QueueActions::QueueActions(QAbstractItemView* table, int button_role)
    : QObject(table), move_top(table_action(table, QStringLiteral("Move to Top"),
                                            QKeySequence(Qt::ALT | Qt::Key_Home))),
      move_up(table_action(table, QStringLiteral("Move Up"), QKeySequence(Qt::ALT | Qt::Key_Up))),
      move_down(
          table_action(table, QStringLiteral("Move Down"), QKeySequence(Qt::ALT | Qt::Key_Down))),
      move_bottom(table_action(table, QStringLiteral("Move to Bottom"),
                               QKeySequence(Qt::ALT | Qt::Key_End))),
      view_details(table_action(table, QStringLiteral("View Details"))),
      edit(table_action(table, QStringLiteral("Edit"))),
      retry(table_action(table, QStringLiteral("Retry"))),
      retry_all_failed(table_action(table, QStringLiteral("Retry All Failed"))),
      cancel(table_action(table, QStringLiteral("Cancel"))),
      remove(table_action(table, QStringLiteral("Remove"), QKeySequence(QKeySequence::Delete))),
      _table(table), _button_role(button_role) {
    // Until the first selection is reported, every command is disabled and its key does nothing.
    update({});
    table->installEventFilter(this);
}

bool QueueActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = _table->currentIndex();
    const bool menu_key = key->key() == Qt::Key_Menu ||
                          (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    // Enter on a button presses it (the button delegate); on any other cell it opens the menu.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       key->modifiers() == Qt::NoModifier &&
                       current.data(_button_role).toString().isEmpty();
    if (!menu_key && !enter)
        return false;
    // Without a current cell the rectangle is invalid, and the menu is asked for at the viewport's
    // top left corner.
    const QRect cell = _table->visualRect(current);
    emit menu_requested(cell.isValid() ? cell.center() : QPoint(0, 0));
    return true;
}

void QueueActions::update(const Selection& selection) {
    for (QAction* move : {move_top, move_up, move_down, move_bottom})
        move->setEnabled(selection.queued > 0);
    view_details->setEnabled(selection.count == 1 && selection.with_details == 1);
    edit->setEnabled(selection.count == 1 && selection.processing == 0);
    retry->setEnabled(selection.retryable > 0);
    retry_all_failed->setEnabled(selection.queue_has_failed);
    // Two queued rows and one processing row give "Cancel 3 Jobs" here and "Remove 2 Jobs" below,
    // where processing rows are left out.
    const int cancellable = selection.queued + selection.processing;
    cancel->setEnabled(cancellable > 0);
    cancel->setText(cancellable > 1 ? QStringLiteral("Cancel %1 Jobs").arg(cancellable)
                                    : QStringLiteral("Cancel"));
    const int removable = selection.count - selection.processing;
    remove->setEnabled(removable > 0);
    remove->setText(removable > 1 ? QStringLiteral("Remove %1 Jobs").arg(removable)
                                  : QStringLiteral("Remove"));
}

QMenu* QueueActions::build_menu(QWidget* parent) const {
    // Each call makes a new menu, but the actions stay the table's children, so deleting the menu
    // leaves them and their shortcuts working.
    auto* menu = new QMenu(parent);
    menu->addAction(move_top);
    menu->addAction(move_up);
    menu->addAction(move_down);
    menu->addAction(move_bottom);
    menu->addSeparator();
    menu->addAction(view_details);
    menu->addAction(edit);
    menu->addAction(retry);
    menu->addAction(retry_all_failed);
    menu->addSeparator();
    menu->addAction(cancel);
    menu->addAction(remove);
    return menu;
}

} // namespace quillane
