#include "frontend_desktop/navigation/navigation_tabs.h"

#include "frontend_desktop/tab_registry.h"
#include "frontend_desktop/types/tabs.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr QSize NAV_ICON_SIZE{32, 32};

QToolButton* build_tab_button(const TabInfo& info, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setText(info.name);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    IconThemeSwap().register_widget(button, info.icon, NAV_ICON_SIZE);
    return button;
}
} // namespace

NavigationTabs::NavigationTabs(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    tab_button_group = new QButtonGroup(this);
    tab_button_group->setExclusive(true);
    connect(tab_button_group, &QButtonGroup::idClicked, this, &NavigationTabs::tabRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (Tabs tab : ALL_TABS) {
        QToolButton* button = build_tab_button(get_info(tab), this);
        if (is_settings_page(get_tab_widget_class(tab)))
            layout->addWidget(build_h_line(QMargins(1, 1, 1, 1)));
        layout->addWidget(button);
        tab_button_group->addButton(button, tab_index(tab));
    }
    layout->addStretch();
    tab_button_group->button(0)->setChecked(true);
}

} // namespace quillane
