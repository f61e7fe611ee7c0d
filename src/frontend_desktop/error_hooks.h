#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace quillane {

// Shows an error report to the user. The default opens a ScrollableErrorDialog modally over
// parent (nullptr: a free-standing dialog). Tests replace it so that no modal dialog stops them.
using ErrorPresenter =
    std::function<void(const QString& title, const QString& report, QWidget* parent)>;

// An empty presenter brings back the default.
void set_error_presenter(ErrorPresenter presenter);
void present_error(const QString& title, const QString& report, QWidget* parent);

// The two hooks that keep errors from ending the application unseen: errors escaping event
// handlers (caught by QuillaneApplication::notify) and Qt's warning, critical and fatal
// messages. The main window holds one for as long as it lives; its dialogs open over it.
class ErrorHooks {
public:
    explicit ErrorHooks(QWidget* dialog_parent);
    ~ErrorHooks();
    ErrorHooks(const ErrorHooks&) = delete;
    ErrorHooks& operator=(const ErrorHooks&) = delete;
};

// Writes the report of the exception being handled to the log, shows it as "Unhandled
// Exception", then writes it to standard error; off the user interface thread it only writes.
// Call it inside a catch block; where_text says what was going on.
void report_unhandled_exception(const QString& where_text);

// The message handler behind ErrorHooks, reachable for tests of the threading rules.
void handle_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace quillane
