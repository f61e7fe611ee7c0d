/*
 * Small helpers for building and running widgets: separator lines, dialog geometry, modal
 * execution, wheel handling, field labels and tab order. They keep no state of their own between
 * calls.
 */
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace quillane {

namespace {
QFrame* build_line(QFrame::Shape shape, const QMargins& margins) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    line->setContentsMargins(margins);
    return line;
}
} // namespace

QFrame* build_h_line(const QMargins& margins) {
    return build_line(QFrame::HLine, margins);
}

QFrame* build_v_line(const QMargins& margins) {
    return build_line(QFrame::VLine, margins);
}

void set_top_parent_geometry(QWidget* widget, int delay) {
    // The widget is also the timer's context, so if it is destroyed before the delay ends, the
    // function does not run on a dangling pointer.
    QTimer::singleShot(delay, widget, [widget] {
        QWidget* top = widget;
        while (top->parentWidget())
            top = top->parentWidget();
        if (top != widget)
            widget->setGeometry(top->geometry());
    });
}

int exec_enabled(QDialog& dialog) {
    dialog.setEnabled(true);
    return dialog.exec();
}

void cancel_scroll_event(QWheelEvent* event) {
    // An ignored wheel event is passed on by Qt to the parent widget.
    event->ignore();
}

void label_field(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    // A combo box that is not editable has no line edit, hence the second test.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(label->text());
}

void set_tab_order(std::initializer_list<QWidget*> widgets) {
    // Widgets a, b and c give the pairs (a, b) and (b, c); a list of one or none changes nothing.
    QWidget* before = nullptr;
    for (QWidget* widget : widgets) {
        if (before)
            QWidget::setTabOrder(before, widget);
        before = widget;
    }
}

} // namespace quillane
