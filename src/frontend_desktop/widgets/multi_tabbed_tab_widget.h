#pragma once

#include "frontend_desktop/widgets/color_scheme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTabWidget;

namespace quillane {

// Track pages of one kind as numbered tabs ("Track 1", "Track 2", ...) followed by a plus tab
// that adds the next page. The plus tab stays last, the numbers follow the tab order (which is
// the order of the tracks in the job), the last page can never be closed, and at most one page
// has its Default box on.
class MultiTabbedTabWidget : public QWidget {
    Q_OBJECT
public:
    // Makes one page, given its parent.
    using WidgetFactory = std::function<QWidget*(QWidget* parent)>;
    // Called with every new page before it is inserted.
    using AddWidgetCallback = std::function<void(QWidget* page)>;

    template <class Page> static WidgetFactory page_class() {
        return [](QWidget* parent) { return new Page(parent); };
    }

    // Without widget_class, pages are plain widgets.
    explicit MultiTabbedTabWidget(QWidget* parent = nullptr, WidgetFactory widget_class = {},
                                  const QString& tab_name = QStringLiteral("Tab"),
                                  int initial_count = 1, AddWidgetCallback add_widget_cb = {});

    // A new page in front of the plus tab, labelled with its number.
    QWidget* add_new_tab(bool switch_to = false);
    // The pages in tab order, without the plus tab.
    QList<QWidget*> get_all_tab_widgets() const;
    // Back to the first page only, emptied by its reset_tab().
    Q_INVOKABLE void reset_to_single_tab();
    // Names the plus tab "Add {noun} track" (also its tooltip) and the tab bar "{Noun} tracks"
    // for assistive technology.
    void set_track_noun(const QString& noun);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTabWidget* tabs;

private:
    void _handle_tab_changed(int idx);
    void _remove_tab(int idx);
    void _remove_current_tab();
    void _handle_tab_moved(int from_idx, int to_idx);
    void _update_tab_labels();
    // The page tab's label, and its close button named after it.
    void _name_tab(int idx);
    void _handle_default_toggled(QWidget* page, bool checked);
    void _update_plus_tab_icon(std::optional<ColorScheme::Scheme> color_scheme = std::nullopt);
    void _add_plus_tab();
    QString _label(int idx) const;

    WidgetFactory _widget_class;
    QString _tab_name;
    AddWidgetCallback _add_widget_cb;
    // The plus tab's own (empty) page; it finds the plus tab after the user dragged tabs around.
    QWidget* _plus_widget = nullptr;
    int _plus_tab_idx = -1;
};

} // namespace quillane
