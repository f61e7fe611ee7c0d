#pragma once

#include "core/enums/job_status.h"

#include <QObject>

#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace quillane {

// The queue table's commands, shared by its context menu and its keys: Move to Top, Move Up,
// Move Down, Move to Bottom (Alt+Home, Alt+Up, Alt+Down, Alt+End), Edit, Retry, Retry All
// Failed and Remove (Delete). The keys work while the table has the focus; update() enables
// each command for what the selection holds, so a key that would do nothing does nothing.
class QueueActions : public QObject {
    Q_OBJECT
public:
    // What the selected rows hold, and whether the queue has any failed job.
    struct Selection {
        int count = 0;
        int queued = 0;
        int processing = 0;
        int retryable = 0; // FAILED or CANCELLED
        bool queue_has_failed = false;
    };
    static Selection summarize(const std::vector<JobStatus>& selected, bool queue_has_failed);

    explicit QueueActions(QWidget* table);

    void update(const Selection& selection);
    // The menu for the current selection (call update() first); owned by `parent`.
    QMenu* build_menu(QWidget* parent) const;

    QAction* const move_top;
    QAction* const move_up;
    QAction* const move_down;
    QAction* const move_bottom;
    QAction* const edit;
    QAction* const retry;
    QAction* const retry_all_failed;
    QAction* const remove;
};

} // namespace quillane
