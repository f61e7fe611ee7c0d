/*
 * Puts the general settings page and the about page into one tab widget that fills the whole tab.
 */
#include "frontend_desktop/navigation/tabs/settings_tab.h"

#include "frontend_desktop/navigation/tabs/about_tab.h"
#include "frontend_desktop/navigation/tabs/general_settings_tab.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quillane {

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsTab"));
    // Both pages are created without a parent; addTab hands them to tab_widget, which deletes them
    // with itself.
    general_tab = new GeneralSettingsTab;
    about_tab = new AboutTab;
    tab_widget = new QTabWidget(this);
    tab_widget->addTab(general_tab, QStringLiteral("General"));
    tab_widget->addTab(about_tab, QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_widget);
}

} // namespace quillane
