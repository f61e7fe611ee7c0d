#include "frontend_desktop/widgets/resizable_stacked_widget.h"

namespace quillane {

ResizableStackedWidget::ResizableStackedWidget(QWidget* parent) : QStackedWidget(parent) {
    // The layout around the stack asks for the hints again when another page shows.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize ResizableStackedWidget::sizeHint() const {
    if (const QWidget* page = currentWidget())
        return page->sizeHint();
    return QStackedWidget::sizeHint();
}

QSize ResizableStackedWidget::minimumSizeHint() const {
    if (const QWidget* page = currentWidget())
        return page->minimumSizeHint();
    return QStackedWidget::minimumSizeHint();
}

} // namespace quillane
