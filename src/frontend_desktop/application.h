#pragma once

#include <QApplication>

namespace quillane {

// The application object: an error that escapes an event handler or slot is shown to the user
// (report_unhandled_exception) and the event loop goes on.
class QuillaneApplication : public QApplication {
    Q_OBJECT
public:
    QuillaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quillane
