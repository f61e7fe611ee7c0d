// The output page's way out of "Queue In Use" when the window holding the queue file is gone (it
// crashed on another computer sharing the folder): its lock file cannot be proved stale from
// here, so the user is asked, and only then is the queue taken over.
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include "frontend_desktop/error_hooks.h"

#include <QMessageBox>
#include <QPushButton>

namespace quillane {

void OutputTab::_build_take_over() {
    take_over_button = new QPushButton(QStringLiteral("Take Over Queue"), this);
    take_over_button->setToolTip(
        QStringLiteral("Run the queue in this window when the window holding it is gone"));
    take_over_button->setVisible(queue_manager.can_take_over());
    connect(take_over_button, &QPushButton::clicked, this, &OutputTab::_on_take_over_clicked);
}

void OutputTab::_on_take_over_clicked() {
    const QString question =
        QStringLiteral("Take the queue over only when the Quillane window its lock file names is "
                       "closed, for instance because its computer crashed or was switched off: "
                       "two windows running one queue run its jobs twice.\n\nIs that window "
                       "gone?");
    if (QMessageBox::question(this, QStringLiteral("Take Over Queue"), question,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    const std::optional<QString> notice = queue_manager.take_over_file();
    const bool taken = queue_manager.runs_jobs();
    take_over_button->setVisible(queue_manager.can_take_over());
    if (taken) {
        start_button->setEnabled(true);
        start_button->setToolTip(QString());
    }
    rebuild_table();
    if (notice)
        present_error(taken ? QStringLiteral("Queue Error") : QStringLiteral("Queue In Use"),
                      *notice, window());
}

} // namespace quillane
