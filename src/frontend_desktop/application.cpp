#include "frontend_desktop/application.h"

#include "frontend_desktop/error_hooks.h"

#include <QEvent>
#include <QMetaEnum>

namespace quillane {

QuillaneApplication::QuillaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuillaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The receiver may be gone by now; the event is still ours to read.
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        report_unhandled_exception(
            QStringLiteral("Raised while handling a %1 event.")
                .arg(type ? QString::fromLatin1(type) : QString::number(event->type())));
        return false;
    }
}

} // namespace quillane
