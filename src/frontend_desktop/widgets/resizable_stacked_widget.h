#pragma once

#include <QStackedWidget>

namespace quillane {

// A page stack that takes the size of the page it shows, not that of its largest page.
class ResizableStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit ResizableStackedWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace quillane
