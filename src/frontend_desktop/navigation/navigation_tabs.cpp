/*
 * Builds one checkable button per entry of ALL_TABS and turns clicks into tabRequested; the column
 * itself switches no page. The page index serves as button id, signal argument and shortcut
 * number, so the three must stay in step. The group keeps a single button checked, and each toggle
 * is passed on to assistive technology. Colours are written into a style sheet as fixed values, so
 * a palette change has to generate it anew.
 */
#include "frontend_desktop/navigation/navigation_tabs.h"

#include "frontend_desktop/navigation/navigation_accessibility.h"
#include "frontend_desktop/navigation/page_shortcuts.h"

#include "frontend_desktop/tab_registry.h"
#include "frontend_desktop/types/tabs.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr QSize NAV_ICON_SIZE{32, 32};

// Flat buttons; the page shown is tinted with the palette's highlight so it stands out in light
// and dark schemes alike, while icon and text keep the scheme's own colour. The button with the
// keyboard focus is outlined in the text colour, apart from the shown page's tint: the style sheet
// replaces the style's own focus frame.
QString button_style(const QColor& highlight, const QColor& focus) {
    // Style sheet alpha runs from 0 to 255 here and the cast truncates: 0.12 gives 30, 0.28 gives
    // 71 and 0.45 gives 114.
    const auto tint = [&highlight](double alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(highlight.red())
            .arg(highlight.green())
            .arg(highlight.blue())
            .arg(int(alpha * 255));
    };
    // The rules are equally specific, so a later one wins: a checked button with the focus takes
    // the focus border but keeps its checked background. The transparent border reserves two
    // pixels, so that outlining a button doesn't move its content.
    return QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px; "
                          "padding: 6px 2px; background: transparent; }"
                          "QToolButton:hover { background: %1; }"
                          "QToolButton:checked { background: %2; border-color: %3; }"
                          "QToolButton:pressed { background: %3; }"
                          "QToolButton:focus { border-color: %4; }")
        .arg(tint(0.12), tint(0.28), tint(0.45), focus.name());
}

QString tool_tip(const TabInfo& info, int index) {
    return QStringLiteral("%1 (%2)\n%3 / %4: previous or next page")
        .arg(info.name, page_shortcut(index).toString(QKeySequence::NativeText),
             PREVIOUS_PAGE_SHORTCUT.toString(QKeySequence::NativeText),
             NEXT_PAGE_SHORTCUT.toString(QKeySequence::NativeText));
}

QToolButton* build_tab_button(const TabInfo& info, int index, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tool_tip(info, index));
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
    install_navigation_accessibility();
    setMinimumWidth(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    tab_button_group = new QButtonGroup(this);
    tab_button_group->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), so code that checks a button to match
    // the page shown doesn't request that page again.
    connect(tab_button_group, &QButtonGroup::idClicked, this, &NavigationTabs::tabRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (Tabs tab : ALL_TABS) {
        QToolButton* button = build_tab_button(get_info(tab), tab_index(tab), this);
        // The line goes in before the button, which sets the settings page apart from those above
        // it.
        if (is_settings_page(get_tab_widget_class(tab)))
            layout->addWidget(build_h_line(QMargins(1, 1, 1, 1)));
        layout->addWidget(button);
        tab_button_group->addButton(button, tab_index(tab));
        // toggled also covers changes made by code, such as a page shown by key. One page change
        // fires it twice, for the button left and the button entered.
        connect(button, &QToolButton::toggled, this, [button] { announce_page_selection(button); });
    }
    layout->addStretch();
    // Relies on a page with index 0: for an unknown id button() returns null.
    tab_button_group->button(0)->setChecked(true);
    apply_button_style();
}

void NavigationTabs::apply_button_style() {
    const QString style =
        button_style(palette().color(QPalette::Highlight), palette().color(QPalette::WindowText));
    if (style != styleSheet()) // setting it raises another palette change
        setStyleSheet(style);
}

// The base class handles the event first; the style is then built from the palette already in
// force.
void NavigationTabs::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        apply_button_style();
}

} // namespace quillane
