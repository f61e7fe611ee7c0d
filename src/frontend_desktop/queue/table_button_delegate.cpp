/*
 * Paints buttons into table cells and turns mouse and key events into clicked signals, without a
 * widget per cell. Whether a cell has a button is asked of the model each time through
 * button_text(), so painting, sizing, hit testing and keys agree on it. The event filter remembers
 * the button under a mouse press in _pressed and its text in _pressed_text, paint() draws that one
 * sunken, and the release compares both before it reports a click. set_pressed() is the one place
 * that changes this state, as it also repaints the cells concerned.
 */
#include "frontend_desktop/queue/table_button_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace quillane {

namespace {
constexpr int BUTTON_MARGIN = 2;
}

TableButtonDelegate::TableButtonDelegate(QAbstractItemView* view, int button_role)
    : QStyledItemDelegate(view), _view(view), _viewport(view->viewport()),
      _button_role(button_role) {
    // Mouse events arrive at the viewport and key events at the view, so both need the filter.
    _viewport->installEventFilter(this);
    _viewport->setAttribute(Qt::WA_Hover);
    // Space, Enter or Return press the button of the current cell.
    _view->installEventFilter(this);
}

// A cell of 100 by 30 pixels at (0, 0) gives a button of 96 by 26 at (2, 2). Painting and hit
// testing both use this, so the area drawn is the area that can be clicked.
QRect TableButtonDelegate::button_rect(const QRect& cell) {
    return cell.adjusted(BUTTON_MARGIN, BUTTON_MARGIN, -BUTTON_MARGIN, -BUTTON_MARGIN);
}

QString TableButtonDelegate::button_text(const QModelIndex& index) const {
    return index.isValid() ? index.data(_button_role).toString() : QString();
}

void TableButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QString text = button_text(index);
    if (text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    button.rect = button_rect(option.rect);
    button.text = text;
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    button.direction = option.direction;
    button.state = QStyle::State_Enabled;
    button.state |=
        (_pressed.isValid() && _pressed == index) ? QStyle::State_Sunken : QStyle::State_Raised;
    if (option.state & QStyle::State_MouseOver)
        button.state |= QStyle::State_MouseOver;
    if ((option.state & QStyle::State_HasFocus) && _view->hasFocus())
        button.state |= QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

QSize TableButtonDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const QString text = button_text(index);
    if (text.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionButton button;
    button.text = text;
    button.fontMetrics = option.fontMetrics;
    const QSize content = option.fontMetrics.size(Qt::TextShowMnemonic, text);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The margins come on top of the style's size, 4 pixels in each direction, because
    // button_rect() takes them off the cell again.
    return style->sizeFromContents(QStyle::CT_PushButton, &button, content, widget) +
           QSize(2 * BUTTON_MARGIN, 2 * BUTTON_MARGIN);
}

// Gives an invalid index for a point in the margin, over a cell without a button, or beyond the
// rows, where button_text() is empty for the invalid index.
QModelIndex TableButtonDelegate::button_at(const QPoint& position) const {
    const QModelIndex index = _view->indexAt(position);
    if (button_text(index).isEmpty() || !button_rect(_view->visualRect(index)).contains(position))
        return {};
    return index;
}

// The old cell is marked for repainting while _pressed still names it, then the new one. The index
// is persistent, so it follows its row when others are inserted or removed during the press. An
// invalid index clears both the press and its text.
void TableButtonDelegate::set_pressed(const QModelIndex& index) {
    if (_pressed.isValid())
        _viewport->update(_view->visualRect(_pressed));
    _pressed = index;
    _pressed_text = button_text(index);
    if (_pressed.isValid())
        _viewport->update(_view->visualRect(_pressed));
}

bool TableButtonDelegate::is_press_key(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TableButtonDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view && is_press_key(event)) {
        const QModelIndex current = _view->currentIndex();
        if (button_text(current).isEmpty())
            return false;
        emit clicked(current);
        // Consumed, so that the view does not handle the same key as well.
        return true;
    }
    // The view is no editor: the base class would take its losing the focus for an editor's
    // and ask the view to commit and close it (Qt then warns, and the warning opens a dialog).
    if (watched == _view)
        return false;
    if (watched != _viewport)
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QModelIndex index = button_at(mouse->position().toPoint());
        if (!index.isValid())
            break;
        set_pressed(index);
        // The view does not see this press, so pressing a button neither changes the selection nor
        // starts a drag or an edit.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !_pressed.isValid())
            break;
        // Copied and cleared before the signal goes out, so a receiver that opens a dialog or
        // changes the rows finds no press pending.
        const QModelIndex pressed = _pressed;
        const QString pressed_text = _pressed_text;
        set_pressed({});
        // A button that changed meaning under the mouse ("Confirm?" became "Remove" when the
        // job ended) was not what the user pressed.
        if (button_at(mouse->position().toPoint()) == pressed &&
            button_text(pressed) == pressed_text)
            emit clicked(pressed);
        // A release away from the button gives no click but is still consumed, as the view was not
        // shown the press it belongs to.
        return true;
    }
    case QEvent::Leave:
        // Drops the press when the mouse leaves the viewport, so no button stays drawn sunken.
        set_pressed({});
        break;
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace quillane
