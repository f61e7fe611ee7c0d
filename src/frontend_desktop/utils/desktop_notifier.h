#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace quillane {

// Tells the user about something that ended while they may be looking elsewhere: a desktop
// notification (freedesktop notifications over the session D-Bus), or, where no notification
// service answers, a message from a system-tray icon, or nothing where neither exists. The
// window's taskbar entry is alerted as well when the window is not the active one.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QWidget* window);

    void notify(const QString& summary, const QString& body);

private:
    // False when there is no session bus or no D-Bus support in this build.
    bool _send_over_dbus(const QString& summary, const QString& body);
    void _show_in_tray(const QString& summary, const QString& body);

    QPointer<QWidget> _window;
    QSystemTrayIcon* _tray = nullptr;
};

} // namespace quillane
