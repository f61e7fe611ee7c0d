/*
 * Gives the navigation column and its buttons their own accessible interfaces through a factory
 * that Qt calls for each object it has to describe. The factory claims the column and buttons
 * whose direct parent is the column; for any other object it returns null, which leaves the choice
 * to Qt. The button interface reads name, key and checked state from the button at each query, so
 * no copy can go stale. Changes of selection travel separately, as events from
 * announce_page_selection.
 */
#include "frontend_desktop/navigation/navigation_accessibility.h"

#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/page_shortcuts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>

namespace quillane {

namespace {
class PageButtonAccessible : public QAccessibleWidget {
public:
    explicit PageButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::PageTab) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return button()->text();
        if (kind == QAccessible::Accelerator) {
            const QButtonGroup* group = button()->group();
            const int index = group ? group->id(button()) : -1;
            // A button without a group, or unknown to it, has id -1 and so reports no key.
            return index >= 0 ? page_shortcut(index).toString(QKeySequence::NativeText) : QString();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // click() makes the group emit idClicked as a mouse click does; setChecked() would not.
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* navigation_factory(const QString&, QObject* object) {
    if (auto* column = qobject_cast<NavigationTabs*>(object))
        return new QAccessibleWidget(column, QAccessible::PageTabList, QStringLiteral("Pages"));
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button && qobject_cast<NavigationTabs*>(button->parent()))
        return new PageButtonAccessible(button);
    return nullptr;
}
} // namespace

void install_navigation_accessibility() {
    // The static's initialiser runs once per process, so further columns don't install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&navigation_factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announce_page_selection(QAbstractButton* button) {
    if (!QAccessible::isActive())
        return;
    // In this event a set bit means "this state changed", not "is now on"; that is why selecting
    // and unselecting send the same event.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane
