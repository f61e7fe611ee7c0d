#pragma once

#include <QWidget>

class QButtonGroup;

namespace quillane {

// The column of page buttons on the left of the main window.
class NavigationTabs : public QWidget {
    Q_OBJECT
public:
    explicit NavigationTabs(QWidget* parent = nullptr);

    // One checkable button per page, the page index as id.
    QButtonGroup* tab_button_group;

signals:
    // Every click on a page button, also on the one already checked.
    void tabRequested(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply_button_style();
};

} // namespace quillane
