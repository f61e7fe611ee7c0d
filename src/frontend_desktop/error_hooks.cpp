#include "frontend_desktop/error_hooks.h"

#include "core/logger.h"
#include "core/utils/exception_report.h"
#include "frontend_desktop/widgets/scrollable_error_dialog.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

namespace quillane {

namespace {

const QString UNHANDLED_TITLE = QStringLiteral("Unhandled Exception");
const QString QT_ERROR_TITLE = QStringLiteral("QtError");

// User interface thread only, like everything the hooks show.
ErrorPresenter& presenter() {
    static ErrorPresenter instance;
    return instance;
}
QPointer<QWidget> g_dialog_parent;
bool g_hooks_installed = false;
QtMessageHandler g_previous_handler = nullptr;
bool g_showing_qt_error = false;
bool g_showing_unhandled = false;

void write_stderr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A report that must not open a dialog goes to the log and the terminal instead.
void write_aside(const QString& title, const QString& report) {
    LOG().error(QStringLiteral("%1: %2").arg(title, report), LogSource::FE);
    write_stderr(QStringLiteral("%1: %2").arg(title, report));
}

void show_qt_message(QtMsgType type, const QString& message) {
    if (g_showing_qt_error) {
        // Raised while a QtError dialog is open, often by that very dialog: no cascade.
        write_aside(QT_ERROR_TITLE, message);
        return;
    }
    g_showing_qt_error = true;
    present_error(QT_ERROR_TITLE, message, g_dialog_parent);
    g_showing_qt_error = false;
    if (type == QtFatalMsg)
        write_stderr(message);
}

bool on_ui_thread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

} // namespace

void set_error_presenter(ErrorPresenter p) {
    presenter() = std::move(p);
}

void present_error(const QString& title, const QString& report, QWidget* parent) {
    if (presenter()) {
        presenter()(title, report, parent);
        return;
    }
    // Raised during an inspection, the window behind it is disabled.
    ScrollableErrorDialog dialog(report, title, 75, parent);
    exec_enabled(dialog);
}

ErrorHooks::ErrorHooks(QWidget* dialog_parent) {
    g_dialog_parent = dialog_parent;
    g_hooks_installed = true;
    g_previous_handler = qInstallMessageHandler(handle_qt_message);
}

ErrorHooks::~ErrorHooks() {
    qInstallMessageHandler(g_previous_handler);
    g_previous_handler = nullptr;
    g_hooks_installed = false;
    g_dialog_parent = nullptr;
}

void handle_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (type == QtFatalMsg) {
        // The process ends when this handler returns: show it now if this thread may.
        if (on_ui_thread())
            show_qt_message(type, message);
        else
            write_aside(QT_ERROR_TITLE, message);
        return;
    }
    if (!qApp) {
        write_aside(QT_ERROR_TITLE, message);
        return;
    }
    // Shown from the event loop of the user interface thread: widgets live there only, and
    // outside this handler a message raised while the dialog is open reaches the guard above
    // (Qt itself would print it to the terminal alone).
    QMetaObject::invokeMethod(
        qApp,
        [type, message] {
            if (g_hooks_installed)
                show_qt_message(type, message);
            else
                write_aside(QT_ERROR_TITLE, message);
        },
        Qt::QueuedConnection);
}

void report_unhandled_exception(const QString& where_text) {
    QString report = QStringLiteral("Unhandled exception:\n%1\n\n%2")
                         .arg(current_exception_message(), current_exception_report());
    if (!where_text.isEmpty())
        report += QLatin1Char('\n') + where_text;
    // Widgets belong to the user interface thread: an error raised elsewhere (an event of an
    // object living on a worker thread) is written aside, never shown from there.
    if (g_showing_unhandled || !on_ui_thread()) {
        write_aside(UNHANDLED_TITLE, report);
        return;
    }
    // Logged before the dialog opens: a start that fails may never get past it (the user
    // kills the process, or logs out), and its log file must still tell what happened.
    try {
        LOG().error(report, LogSource::FE);
    } catch (const std::exception&) {
        // No log file can be opened: standard error below is all there is.
    }
    g_showing_unhandled = true;
    present_error(UNHANDLED_TITLE, report, g_dialog_parent);
    g_showing_unhandled = false;
    write_stderr(report);
}

} // namespace quillane
