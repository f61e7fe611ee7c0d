/*
 * Alerts the window's taskbar entry, then tries the D-Bus notification service and falls back to a
 * tray icon message. The fallback can happen at two moments: at once when no call could be sent,
 * or later, when the reply to the call turns out to be an error.
 */
#include "frontend_desktop/utils/desktop_notifier.h"

#include "core/logger.h"
#include "core/version.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#ifdef QUILLANE_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace quillane {

namespace {
constexpr int TRAY_MESSAGE_MS = 10000;
}

DesktopNotifier::DesktopNotifier(QWidget* window) : QObject(window), _window(window) {}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (_window && !_window->isActiveWindow())
        QApplication::alert(_window->window());
    // True means only that the call was sent, not that anything was shown; a later error brings up
    // the tray message from the reply handler.
    if (!_send_over_dbus(summary, body))
        _show_in_tray(summary, body);
}

bool DesktopNotifier::_send_over_dbus(const QString& summary, const QString& body) {
#ifdef QUILLANE_HAS_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The C++ types of the arguments make up the call's D-Bus signature, hence the explicit uint
    // and int. A replaces_id of 0 asks for a new notification instead of replacing an earlier one.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default).
    call << program_name << uint(0) << QStringLiteral("video-x-generic") << summary << body
         << QStringList() << QVariantMap() << int(-1);
    // Asynchronous: a slow or absent service never holds the window up; without one the tray
    // takes over.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The texts are captured by value, because notify() has long returned when the reply comes.
    // With this object as context, the handler is not run after its destruction.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        LOG().debug(
            QStringLiteral("No desktop notification service: %1").arg(watcher->error().message()),
            LogSource::FE);
        _show_in_tray(summary, body);
    });
    return true;
#else
    Q_UNUSED(summary);
    Q_UNUSED(body);
    return false;
#endif
}

void DesktopNotifier::_show_in_tray(const QString& summary, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return;
    // Made on first need and then reused for later messages.
    if (!_tray) {
        _tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        _tray->setToolTip(program_name);
        // Shown only while it has something to say.
        connect(_tray, &QSystemTrayIcon::messageClicked, _tray, &QSystemTrayIcon::hide);
    }
    // The icon must be visible before showMessage(), which shows nothing for a hidden one.
    _tray->show();
    _tray->showMessage(summary, body, QSystemTrayIcon::Information, TRAY_MESSAGE_MS);
    QTimer::singleShot(TRAY_MESSAGE_MS, _tray, &QSystemTrayIcon::hide);
}

} // namespace quillane
