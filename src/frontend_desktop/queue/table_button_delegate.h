#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace quillane {

// Draws a push button in every cell whose model data under `button_role` is a non-empty text,
// and reports clicks on it. One delegate serves all rows, so a table of many rows holds no
// widget per row. A press and a release on the same button make a click, as with a real button,
// unless the button's text changed in between;
// a quick second click counts as a click too (the view would take it for a double click).
// From the keyboard, the arrow keys move to a cell and Space, Enter or Return press its button.
class TableButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TableButtonDelegate(QAbstractItemView* view, int button_role);

    // The button's area inside a cell.
    static QRect button_rect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void clicked(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool is_press_key(const QEvent* event);
    QString button_text(const QModelIndex& index) const;
    QModelIndex button_at(const QPoint& position) const;
    void set_pressed(const QModelIndex& index);

    QAbstractItemView* const _view;
    // Kept apart: while the view is destroyed its viewport still sends events, and the view can
    // no longer be asked for it.
    QWidget* const _viewport;
    const int _button_role;
    QPersistentModelIndex _pressed;
    QString _pressed_text;
};

} // namespace quillane
