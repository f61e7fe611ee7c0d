#pragma once

#include "frontend_desktop/types/tabs.h"

#include <QWidget>

#include <functional>

namespace quillane {

// Which widget class builds a page. Pages are built with the main window as their parent.
struct TabWidgetClass {
    QString class_name;
    std::function<QWidget*(QWidget* parent)> create;
};

TabWidgetClass get_tab_widget_class(Tabs tab);

// Whether a page class is the settings page (the navigation puts a separator above it).
bool is_settings_page(const TabWidgetClass& page_class);

} // namespace quillane
