// The output page's commands on the selected jobs: moving queued jobs (drag, menu, Alt+arrows),
// removing (Delete, one confirmation), retrying, cancelling and showing details from the menu,
// and the context menu that offers them (also from the keyboard).
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/queue/queue_actions.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace quillane {

namespace {
constexpr int RETRY_TIP_MS = 2000;

QString jobs_text(int count) {
    return count == 1 ? QStringLiteral("1 job") : QStringLiteral("%1 jobs").arg(count);
}
} // namespace

// Needs the table to have its model already: setModel() installs a new selection model, and the
// selectionChanged connection below would stay with the old one.
void OutputTab::_build_queue_actions() {
    queue_table->setDragEnabled(true);
    queue_table->setAcceptDrops(true);
    queue_table->setDropIndicatorShown(true);
    // InternalMove accepts only drags that start in this table.
    queue_table->setDragDropMode(QAbstractItemView::InternalMove);
    queue_table->setDefaultDropAction(Qt::MoveAction);
    // Drops go between rows instead of onto the cells of an existing row.
    queue_table->setDragDropOverwriteMode(false);
    // Queued: the move lands after the drag has ended, not inside the view's drop handling.
    connect(
        queue_model, &JobTableModel::move_requested, this,
        [this](const QList<QUuid>& ids, int row) { queue_manager.move_jobs(ids, row); },
        Qt::QueuedConnection);

    queue_actions = new QueueActions(queue_table, JobTableModel::BUTTON_ROLE);
    connect(queue_actions->move_top, &QAction::triggered, this,
            [this] { _move_selected(Move::Top); });
    connect(queue_actions->move_up, &QAction::triggered, this,
            [this] { _move_selected(Move::Up); });
    connect(queue_actions->move_down, &QAction::triggered, this,
            [this] { _move_selected(Move::Down); });
    connect(queue_actions->move_bottom, &QAction::triggered, this,
            [this] { _move_selected(Move::Bottom); });
    connect(queue_actions->view_details, &QAction::triggered, this, [this] {
        // Details are shown for one job, so any other number of rows is ignored.
        if (const QList<int> rows = _selected_rows(); rows.size() == 1)
            _show_details(queue_model->job_id_at(rows.front()));
    });
    connect(queue_actions->cancel, &QAction::triggered, this, &OutputTab::_cancel_selected);
    connect(queue_actions->edit, &QAction::triggered, this, &OutputTab::_edit_selected);
    connect(queue_actions->remove, &QAction::triggered, this, &OutputTab::_remove_selected);
    connect(queue_actions->retry, &QAction::triggered, this, &OutputTab::_retry_selected);
    connect(queue_actions->retry_all_failed, &QAction::triggered, this,
            &OutputTab::_retry_all_failed);
    // Keeps the enabled commands in step with the selection, so that the keys match it even when
    // no menu was opened.
    connect(queue_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OutputTab::_update_queue_actions);

    // With this policy the table emits customContextMenuRequested instead of handling the event
    // itself; the keyboard request below ends in the same slot.
    queue_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(queue_table, &QWidget::customContextMenuRequested, this, &OutputTab::_show_queue_menu);
    connect(queue_actions, &QueueActions::menu_requested, this, &OutputTab::_show_queue_menu);
}

// Row numbers hold only until the table is reordered, so callers turn them into job ids before
// they change the queue.
QList<int> OutputTab::_selected_rows() const {
    QList<int> rows;
    for (const QModelIndex& index : queue_table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order. _move_selected relies on this one: front() is the
    // topmost row and back() the lowest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OutputTab::_update_queue_actions() {
    std::vector<JobStatus> selected;
    int with_details = 0;
    for (int row : _selected_rows()) {
        selected.push_back(queue_model->status_at(row));
        // The bool adds 0 or 1: a row counts when its details cell has a button text.
        with_details += !queue_model->index(row, JobTableModel::DETAILS)
                             .data(JobTableModel::BUTTON_ROLE)
                             .toString()
                             .isEmpty();
    }
    // The last argument looks at the whole queue, not the selection, because "Retry All Failed"
    // does not depend on what is selected.
    QueueActions::Selection selection =
        QueueActions::summarize(selected, queue_model->status_count(JobStatus::FAILED) > 0);
    // summarize() is given statuses only, so this count is filled in here.
    selection.with_details = with_details;
    queue_actions->update(selection);
}

void OutputTab::_show_queue_menu(const QPoint& position) {
    // A right-click outside the selection selects the row under the pointer, as file lists do.
    const QModelIndex clicked = queue_table->indexAt(position);
    // A click inside a selection of several rows keeps it, so the menu acts on all of them.
    if (clicked.isValid() && !queue_table->selectionModel()->isRowSelected(clicked.row())) {
        queue_table->selectionModel()->select(clicked, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        // NoUpdate moves the current index without changing the selection just made.
        queue_table->selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
    }
    _update_queue_actions();
    // Built after the update, so the entries show the state of the selection as it is now.
    QMenu* menu = queue_actions->build_menu(this);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise one more
    // would stay with the tab after each use.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For a scroll area such as the table, the position is in viewport coordinates, not those of
    // the whole widget.
    menu->popup(queue_table->viewport()->mapToGlobal(position));
}

// Moves the queued jobs among the selected rows. The target is a position to insert before,
// counted in rows as they stand before the move, the same kind of number a drop delivers.
void OutputTab::_move_selected(Move move) {
    QList<QUuid> ids;
    QList<int> rows;
    for (int row : _selected_rows()) {
        // Skipped rows are left out of both lists, so front() and back() below are queued rows:
        // with row 0 running and rows 2 and 3 queued, Up aims at 1.
        if (queue_model->status_at(row) != JobStatus::QUEUED)
            continue;
        ids << queue_model->job_id_at(row);
        rows << row;
    }
    if (ids.isEmpty())
        return;
    int target = 0;
    switch (move) {
    case Move::Top:
        target = 0;
        break;
    case Move::Up:
        // The top row would give -1; it is held at 0.
        target = std::max(0, rows.front() - 1);
        break;
    case Move::Down:
        // Two, because the row itself still counts: row 3 must go before the present row 5 to land
        // below row 4. With 1 added it would stay where it is.
        target = rows.back() + 2;
        break;
    case Move::Bottom:
        // One past the last row, which is the end of the table.
        target = queue_model->rowCount();
        break;
    }
    // The selection follows the moved rows (the table keeps it across a reorder).
    queue_manager.move_jobs(ids, target);
    queue_table->scrollTo(queue_table->currentIndex());
}

void OutputTab::_remove_selected() {
    QList<QUuid> ids;
    // Running jobs are left out before the question, so it names the true number: five selected
    // with one running asks about 4 jobs.
    for (int row : _selected_rows())
        if (queue_model->status_at(row) != JobStatus::PROCESSING)
            ids << queue_model->job_id_at(row);
    if (ids.isEmpty())
        return;
    const QString question = ids.size() == 1
                                 ? QStringLiteral("Remove 1 job from the queue?")
                                 : QStringLiteral("Remove %1 jobs from the queue?").arg(ids.size());
    if (QMessageBox::question(this, QStringLiteral("Remove Jobs"), question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // One call for the lot; a job that started meanwhile keeps running and stays.
    for (const QUuid& id : queue_manager.remove_unless_processing(ids))
        if (QTimer* pending = cancel_timers.take(id))
            pending->deleteLater();
    // Run even if no job was removed, since the statuses may have changed while the question was
    // open.
    rebuild_table();
}

// Collects the ids first and asks once; the rows may shift while the question is open, but the ids
// still name the same jobs.
void OutputTab::_cancel_selected() {
    QList<QUuid> ids;
    QString name;
    for (int row : _selected_rows()) {
        if (!is_active_status(queue_model->status_at(row)))
            continue;
        ids << queue_model->job_id_at(row);
        // Overwritten by each active row, which does no harm: the name is used only when there is
        // exactly one.
        name = queue_model->index(row, JobTableModel::OUTPUT_FILE).data().toString();
    }
    if (ids.isEmpty())
        return;
    // One question instead of the button's second click: a menu has no three seconds to wait.
    const QString question = ids.size() == 1 ? QStringLiteral("Cancel the job %1?").arg(name)
                                             : QStringLiteral("Cancel %1 jobs?").arg(ids.size());
    if (QMessageBox::question(this, QStringLiteral("Cancel Jobs"), question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (const QUuid& id : ids) {
        // take() also removes the entry and gives null when the job has no timer. A timer left
        // from a first click on the button is stopped so that it does not fire for a job already
        // being cancelled.
        if (QTimer* pending = cancel_timers.take(id)) {
            pending->stop();
            pending->deleteLater();
        }
        _cancel_job(id);
    }
}

// Passes on all selected ids without a look at their status; the tip counts what retry_job
// reports, and nothing is shown when that is zero.
void OutputTab::_retry_selected() {
    QList<QUuid> ids;
    for (int row : _selected_rows())
        ids << queue_model->job_id_at(row);
    int count = 0;
    // Each retry reorders the table: the ids are taken first.
    for (const QUuid& id : ids)
        count += queue_manager.retry_job(id);
    if (count > 0)
        emit GSigs().main_window_update_status_tip(
            QStringLiteral("%1 put back in the queue").arg(jobs_text(count)), RETRY_TIP_MS);
}

void OutputTab::_retry_all_failed() {
    // Works on the whole queue, whatever is selected.
    const int count = queue_manager.retry_failed_jobs();
    if (count > 0)
        emit GSigs().main_window_update_status_tip(
            QStringLiteral("%1 put back in the queue").arg(jobs_text(count)), RETRY_TIP_MS);
}

} // namespace quillane
