#pragma once

#include "frontend_desktop/main_window.h"
#include "frontend_desktop/types/tabs.h"

#include <QWidget>

namespace quillane {

// The main window's page for `tab` when it is of class Page; null when it is not, or when the
// output page stands outside a main window (tests).
template <class Page> Page* page_of(QWidget* main_window, Tabs tab) {
    auto* window = qobject_cast<MainWindow*>(main_window);
    if (!window)
        return nullptr;
    const auto it = window->tabs.find(tab);
    return it == window->tabs.end() ? nullptr : qobject_cast<Page*>(it->second);
}

} // namespace quillane
