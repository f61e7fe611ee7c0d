#pragma once

#include <QWidget>

class QTabWidget;

namespace quillane {

class AboutTab;
class GeneralSettingsTab;

// The last page of the main window: "General" settings and "About".
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTab(QWidget* parent = nullptr);

    QTabWidget* tab_widget;
    GeneralSettingsTab* general_tab;
    AboutTab* about_tab;
};

} // namespace quillane
