#pragma once

#include "core/enums/job_status.h"

#include <QObject>

#include <vector>

class QAbstractItemView;
class QAction;
class QMenu;
class QPoint;

namespace quillane {

// The queue table's commands, shared by its context menu and its keys: Move to Top, Move Up,
// Move Down, Move to Bottom (Alt+Home, Alt+Up, Alt+Down, Alt+End), View Details, Edit, Retry,
// Retry All Failed, Cancel and Remove (Delete). View Details and Cancel do what the row's buttons
// do, for keyboards and screen readers, which cannot reach painted buttons. The keys work while
// the table has the focus; update() enables each command for what the selection holds, so a key
// that would do nothing does nothing. The menu key, Shift+F10, and Enter on a cell without a
// button ask for the menu of the current row (menu_requested).
class QueueActions : public QObject {
    Q_OBJECT
public:
    // What the selected rows hold, and whether the queue has any failed job.
    struct Selection {
        int count = 0;
        int queued = 0;
        int processing = 0;
        int retryable = 0;    // FAILED or CANCELLED
        int with_details = 0; // rows showing View Details
        bool queue_has_failed = false;
    };
    static Selection summarize(const std::vector<JobStatus>& selected, bool queue_has_failed);

    // `button_role`: the model role holding the text of a cell's painted button.
    QueueActions(QAbstractItemView* table, int button_role);

    void update(const Selection& selection);
    // The menu for the current selection (call update() first); owned by `parent`.
    QMenu* build_menu(QWidget* parent) const;

    QAction* const move_top;
    QAction* const move_up;
    QAction* const move_down;
    QAction* const move_bottom;
    QAction* const view_details;
    QAction* const edit;
    QAction* const retry;
    QAction* const retry_all_failed;
    QAction* const cancel;
    QAction* const remove;

signals:
    // At the current cell, in the table's viewport.
    void menu_requested(const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* const _table;
    const int _button_role;
};

} // namespace quillane
