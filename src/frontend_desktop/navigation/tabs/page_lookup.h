#pragma once

#include "frontend_desktop/main_window.h"
#include "frontend_desktop/types/tabs.h"

#include <QWidget>

namespace quillane {

// The main window's page for `tab` when it is of class Page; null when it is not, or when the
// output page stands outside a main window (tests). Pages not built yet are built first: a job
// is taken from, or loaded into, all of them.
template <class Page> Page* page_of(QWidget* main_window, Tabs tab) {
    auto* window = qobject_cast<MainWindow*>(main_window);
    if (!window)
        return nullptr;
    window->build_remaining_pages();
    const auto it = window->tabs.find(tab);
    return it == window->tabs.end() ? nullptr : qobject_cast<Page*>(it->second);
}

} // namespace quillane
