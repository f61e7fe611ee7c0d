#pragma once

#include "frontend_desktop/types/tabs.h"

#include <QWidget>

namespace quillane {

// Stands in for a page until that page's widget exists.
class PlaceholderTab : public QWidget {
    Q_OBJECT
public:
    PlaceholderTab(Tabs tab, QWidget* parent = nullptr);
};

} // namespace quillane
