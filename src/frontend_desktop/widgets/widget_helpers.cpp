#include "frontend_desktop/widgets/widget_helpers.h"

#include <QDialog>
#include <QFrame>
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
    event->ignore();
}

} // namespace quillane
