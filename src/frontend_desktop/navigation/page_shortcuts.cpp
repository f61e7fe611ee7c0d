/*
 * Creates the page shortcuts as children of the main window and leads each of them to show_by_key,
 * which checks the index, shows the page and moves the focus. The previous and next keys read the
 * current index when pressed, so they follow page changes made by mouse too.
 */
#include "frontend_desktop/navigation/page_shortcuts.h"

#include "frontend_desktop/main_window.h"
#include "frontend_desktop/types/tabs.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"

#include <QShortcut>

namespace quillane {

namespace {
// The first control of the page that Tab would reach: visible, enabled and taking Tab focus.
QWidget* first_control(QWidget* page) {
    // The focus chain is a ring through the whole window, so widgets of other pages turn up in it
    // and are skipped; coming back to the page itself ends the search.
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page;
         widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}

void show_by_key(MainWindow& window, int index) {
    // This check stops the walk at both ends: on page 0 the previous key asks for -1 and nothing
    // happens.
    if (index < 0 || index >= int(ALL_TABS.size()))
        return;
    window.show_page(index);
    // Has to follow show_page, as controls on a hidden page don't count as visible.
    if (QWidget* control = first_control(window.stacked_widget->currentWidget()))
        control->setFocus(Qt::ShortcutFocusReason);
}
} // namespace

QKeySequence page_shortcut(int page_index) {
    // Index 0 gives Ctrl+1 and index 6 Ctrl+7. The sum stays a digit key only up to index 8.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + page_index));
}

void install_page_shortcuts(MainWindow& window) {
    for (int index = 0; index < int(ALL_TABS.size()); ++index) {
        auto* shortcut = new QShortcut(page_shortcut(index), &window);
        QObject::connect(shortcut, &QShortcut::activated, &window,
                         [&window, index] { show_by_key(window, index); });
    }
    auto* previous = new QShortcut(PREVIOUS_PAGE_SHORTCUT, &window);
    QObject::connect(previous, &QShortcut::activated, &window,
                     [&window] { show_by_key(window, window.stacked_widget->currentIndex() - 1); });
    auto* next = new QShortcut(NEXT_PAGE_SHORTCUT, &window);
    QObject::connect(next, &QShortcut::activated, &window,
                     [&window] { show_by_key(window, window.stacked_widget->currentIndex() + 1); });
}

} // namespace quillane
