/*
 * Runs a QTabWidget whose last tab is an empty plus page; selecting that tab inserts a new page in
 * front of it. _plus_tab_idx caches the plus tab's position and is renewed after an insert, a
 * removal or a move, while _plus_widget finds the tab when the cached position may be stale.
 * Inserting and removing pages block the signals of tabs, since a currentChanged that lands on the
 * plus tab would add a page. Labels are made from positions, so removals and moves rewrite them.
 */
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"

#include "frontend_desktop/widgets/icon_provider.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QMetaObject>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {
const QString PLUS_ICON = QStringLiteral("ph.plus-bold");
// Pages that take part in the Default exclusion name their box so.
const QString DEFAULT_CHECKBOX = QStringLiteral("default_checkbox");

// QTabWidget::removeTab() leaves the page alive, so it is detached and deleted here. deleteLater()
// waits for the event loop, which lets a handler still running in the page return first.
void discard_page(QWidget* page) {
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
}
} // namespace

MultiTabbedTabWidget::MultiTabbedTabWidget(QWidget* parent, WidgetFactory widget_class,
                                           const QString& tab_name, int initial_count,
                                           AddWidgetCallback add_widget_cb)
    : QWidget(parent), _widget_class(std::move(widget_class)), _tab_name(tab_name),
      _add_widget_cb(std::move(add_widget_cb)) {
    tabs = new QTabWidget(this);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    // Runs before the plus tab exists and before the signals are connected: _plus_tab_idx is still
    // -1, so the pages are simply appended and no tab change is handled.
    for (int i = 0; i < initial_count; ++i)
        add_new_tab();
    _add_plus_tab();

    connect(tabs, &QTabWidget::tabCloseRequested, this, &MultiTabbedTabWidget::_remove_tab);
    connect(tabs, &QTabWidget::currentChanged, this, &MultiTabbedTabWidget::_handle_tab_changed);
    connect(tabs->tabBar(), &QTabBar::tabMoved, this, &MultiTabbedTabWidget::_handle_tab_moved);
    connect(&color_scheme(), &ColorScheme::changed, this,
            [this](ColorScheme::Scheme scheme) { _update_plus_tab_icon(scheme); });
    tabs->tabBar()->installEventFilter(this);

    // The close buttons take a mouse; Ctrl+W removes the track being worked on from the keyboard.
    auto* close_shortcut = new QShortcut(QKeySequence::Close, this);
    // Limits Ctrl+W to the time the focus is inside this widget, so several of these widgets in
    // one window do not compete for the key.
    close_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(close_shortcut, &QShortcut::activated, this,
            &MultiTabbedTabWidget::_remove_current_tab);
}

void MultiTabbedTabWidget::_add_plus_tab() {
    _plus_widget = new QWidget;
    _plus_tab_idx = tabs->addTab(_plus_widget, QString());
    // The plus tab can never be closed: it gets no close button at all.
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        // The style decides which side carries the close button, so both are tried. setTabButton()
        // only hides the old button, hence the explicit deletion.
        if (QWidget* button = tabs->tabBar()->tabButton(_plus_tab_idx, side)) {
            tabs->tabBar()->setTabButton(_plus_tab_idx, side, nullptr);
            button->deleteLater();
        }
    }
    _update_plus_tab_icon();
}

QString MultiTabbedTabWidget::_label(int idx) const {
    return QStringLiteral("%1 %2").arg(_tab_name).arg(idx + 1);
}

QWidget* MultiTabbedTabWidget::add_new_tab(bool switch_to) {
    QWidget* page = _widget_class ? _widget_class(this) : new QWidget(this);
    if (_add_widget_cb)
        _add_widget_cb(page);
    // The new page takes the plus tab's place and pushes it one further: with pages at 0 and 1 and
    // the plus tab at 2, the page goes to 2, gets number 3, and the plus tab ends at 3.
    const int idx = _plus_tab_idx < 0 ? tabs->count() : _plus_tab_idx;
    {
        // Inserting in front of the current tab must not look like a click on the plus tab.
        const QSignalBlocker blocker(tabs);
        tabs->insertTab(idx, page, _label(idx));
    }
    _name_tab(idx);
    if (_plus_tab_idx >= 0)
        _plus_tab_idx = tabs->count() - 1;
    // The box is looked up once, by object name, so it must exist by the time the factory and the
    // callback have returned.
    if (auto* box = page->findChild<QCheckBox*>(DEFAULT_CHECKBOX)) {
        connect(box, &QCheckBox::toggled, this,
                [this, page](bool checked) { _handle_default_toggled(page, checked); });
    }
    // Signals are live again here, but _plus_tab_idx has already moved on, so the handler does not
    // take this for a click on the plus tab.
    if (switch_to)
        tabs->setCurrentIndex(idx);
    return page;
}

QList<QWidget*> MultiTabbedTabWidget::get_all_tab_widgets() const {
    QList<QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i) != _plus_widget)
            pages.append(tabs->widget(i));
    }
    return pages;
}

void MultiTabbedTabWidget::_handle_tab_changed(int idx) {
    if (idx < 0 || idx != _plus_tab_idx)
        return;
    // Held until the new page is current. The blocker inside add_new_tab() restores the blocked
    // state it found, so signals stay off for the setCurrentIndex() below as well.
    const QSignalBlocker blocker(tabs);
    add_new_tab();
    tabs->setCurrentIndex(_plus_tab_idx - 1);
}

void MultiTabbedTabWidget::_remove_tab(int idx) {
    // A count of 2 is one page and the plus tab, so the last page stays.
    if (idx == _plus_tab_idx || tabs->count() <= 2)
        return;
    {
        const QSignalBlocker blocker(tabs);
        QWidget* page = tabs->widget(idx);
        tabs->removeTab(idx);
        discard_page(page);
        _plus_tab_idx = tabs->count() - 1;
        // Selects the page that moved into the gap, or the last page if there is none. With three
        // pages, closing 0 selects the new 0; closing 2 puts the plus tab at 2, so 1 is selected
        // instead.
        tabs->setCurrentIndex(idx < _plus_tab_idx ? idx : _plus_tab_idx - 1);
    }
    _update_tab_labels();
}

void MultiTabbedTabWidget::_remove_current_tab() {
    // _remove_tab() may refuse, so the count tells whether a page really went; otherwise the focus
    // stays where it is.
    const int before = tabs->count();
    _remove_tab(tabs->currentIndex());
    // The focused field went with its page; the tab bar keeps the keyboard on the tracks.
    if (tabs->count() < before)
        tabs->tabBar()->setFocus(Qt::ShortcutFocusReason);
}

void MultiTabbedTabWidget::_handle_tab_moved(int, int) {
    // Looked up by its page, because a drag can shift the plus tab without touching _plus_tab_idx.
    const int plus = tabs->indexOf(_plus_widget);
    const int last = tabs->count() - 1;
    if (plus != last) {
        // Moving it back reports a move of its own, which finds the plus tab last.
        tabs->tabBar()->moveTab(plus, last);
    }
    _plus_tab_idx = last;
    _update_tab_labels();
}

void MultiTabbedTabWidget::_update_tab_labels() {
    // Leaves out the last tab, so the plus tab must be in its place before this is called.
    for (int i = 0; i < tabs->count() - 1; ++i)
        _name_tab(i);
}

void MultiTabbedTabWidget::_name_tab(int idx) {
    tabs->setTabText(idx, _label(idx));
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = tabs->tabBar()->tabButton(idx, side))
            button->setAccessibleName(QStringLiteral("Remove %1").arg(_label(idx)));
    }
}

void MultiTabbedTabWidget::set_track_noun(const QString& noun) {
    const QString add = QStringLiteral("Add %1 track").arg(noun);
    const int plus = tabs->indexOf(_plus_widget);
    tabs->tabBar()->setAccessibleTabName(plus, add);
    tabs->setTabToolTip(plus, add);
    // Only the first letter is raised: "audio" gives "Audio tracks" here and "Add audio track"
    // above.
    tabs->tabBar()->setAccessibleName(noun.left(1).toUpper() + noun.mid(1) +
                                      QStringLiteral(" tracks"));
}

void MultiTabbedTabWidget::_handle_default_toggled(QWidget* page, bool checked) {
    // Switching a box off changes no other page, so having no Default at all is allowed.
    if (!checked)
        return;
    for (QWidget* other : get_all_tab_widgets()) {
        if (other == page)
            continue;
        if (auto* box = other->findChild<QCheckBox*>(DEFAULT_CHECKBOX)) {
            // Keeps the cleared box from emitting toggled(), so other listeners to that box are
            // not told either.
            const QSignalBlocker blocker(box);
            box->setChecked(false);
        }
    }
}

void MultiTabbedTabWidget::reset_to_single_tab() {
    {
        const QSignalBlocker blocker(tabs);
        // Removes index 1 over and over while the later tabs slide down. Three pages and the plus
        // tab make 4 tabs: two rounds leave the first page at 0 and the plus tab at 1.
        while (tabs->count() > 2) {
            QWidget* page = tabs->widget(1);
            tabs->removeTab(1);
            discard_page(page);
        }
        _plus_tab_idx = 1;
        QWidget* first = tabs->widget(0);
        // The page type is known only as QWidget, so reset_tab() is found through the meta-object:
        // it must be a slot or Q_INVOKABLE. A page without it keeps its contents.
        if (first->metaObject()->indexOfMethod("reset_tab()") >= 0)
            QMetaObject::invokeMethod(first, "reset_tab", Qt::DirectConnection);
        _name_tab(0);
        tabs->setCurrentIndex(0);
    }
}

void MultiTabbedTabWidget::_update_plus_tab_icon(std::optional<ColorScheme::Scheme> scheme) {
    if (_plus_tab_idx < 0)
        return;
    // No scheme is passed when the plus tab is first made; later calls bring the one from the
    // changed signal. Without an application object the light colour is used.
    if (!scheme)
        scheme = qApp ? color_scheme().current() : ColorScheme::Scheme::Light;
    tabs->setTabIcon(
        tabs->indexOf(_plus_widget),
        IconProvider::icon(PLUS_ICON, {.color = IconThemeSwapper::color_for(*scheme)}));
}

bool MultiTabbedTabWidget::eventFilter(QObject* watched, QEvent* event) {
    // The wheel never switches tabs.
    if (watched == tabs->tabBar() && event->type() == QEvent::Wheel)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quillane
