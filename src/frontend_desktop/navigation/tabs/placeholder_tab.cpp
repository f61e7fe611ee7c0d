/*
 * Fills a page with a centred, greyed-out label that names its tab, and gives the widget the tab's
 * name as its object name.
 */
#include "frontend_desktop/navigation/tabs/placeholder_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillane {

PlaceholderTab::PlaceholderTab(Tabs tab, QWidget* parent) : QWidget(parent) {
    setObjectName(get_info(tab).name);
    auto* label = new QLabel(QStringLiteral("%1 page").arg(get_info(tab).name), this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace quillane
