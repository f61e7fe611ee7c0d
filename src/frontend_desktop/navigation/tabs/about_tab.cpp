#include "frontend_desktop/navigation/tabs/about_tab.h"

#include "core/config.h"
#include "core/version.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillane {

namespace {
// QUILLANE_HOMEPAGE_URL and QUILLANE_ISSUES_URL are build settings (CMake cache variables).
QString link(const QString& address) {
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
}
} // namespace

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    _text = QStringLiteral("<h2 align=\"center\">%1</h2>"
                           "<b>Version:</b> %2<br>"
                           "<b>Homepage:</b> %3<br>"
                           "<b>Help:</b> %4")
                .arg(program_name.toHtmlEscaped(), Conf().version().toHtmlEscaped(),
                     link(QStringLiteral(QUILLANE_HOMEPAGE_URL)),
                     link(QStringLiteral(QUILLANE_ISSUES_URL)));
    about_label = new QLabel(_text);
    about_label->setWordWrap(true);
    about_label->setTextFormat(Qt::RichText);
    about_label->setOpenExternalLinks(true);

    auto* content = new QWidget;
    auto* content_layout = new QVBoxLayout(content);
    content_layout->addWidget(about_label);
    content_layout->addStretch();

    auto* scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: the page scrolls to the control that has the focus.
    scroll_area->setFocusPolicy(Qt::NoFocus);
    scroll_area->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_area);
}

void AboutTab::changeEvent(QEvent* event) {
    // Rich text takes its link colour from the palette when the text is set, so a theme change
    // would leave dark-blue links on a dark page.
    if (event->type() == QEvent::PaletteChange) {
        about_label->clear(); // setText ignores an unchanged text
        about_label->setText(_text);
    }
    QWidget::changeEvent(event);
}

} // namespace quillane
