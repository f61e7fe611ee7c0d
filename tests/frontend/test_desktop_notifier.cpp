// The "Queue finished" notification reaches a freedesktop notification service on the session
// bus. The test runs a bus of its own with a stand-in service, so it needs dbus-daemon.
#include "frontend_desktop/utils/desktop_notifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace quillane;

// Answers Notify as a notification daemon would, and records what it was told.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;

public slots:
    uint Notify(const QString& app_name, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        received << QStringList{app_name, summary, body}.join(QLatin1Char('|'));
        return uint(received.size());
    }
};

class TestDesktopNotifier : public QObject {
    Q_OBJECT
    QProcess _bus;

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        _bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
        QVERIFY(_bus.waitForReadyRead(5000));
        const QByteArray address = _bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Read when the notifier first asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    void cleanupTestCase() {
        _bus.kill();
        _bus.waitForFinished();
    }

    void without_a_service_nothing_is_shown_and_nothing_breaks() {
        QWidget window;
        DesktopNotifier notifier(&window);
        notifier.notify(QStringLiteral("Queue finished"),
                        QStringLiteral("1 job completed, 0 failed"));
        // The bus answers with an error; the offscreen platform has no tray to fall back to.
        QTest::qWait(200);
    }

    void notification_reaches_the_service() {
        QDBusConnection service =
            QDBusConnection::connectToBus(QString::fromLatin1(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                          QStringLiteral("fake-notifications"));
        QVERIFY(service.isConnected());
        FakeNotifications fake;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        QWidget window;
        DesktopNotifier notifier(&window);
        notifier.notify(QStringLiteral("Queue finished"),
                        QStringLiteral("3 jobs completed, 1 failed"));
        QTRY_COMPARE(fake.received,
                     QStringList{"Quillane|Queue finished|3 jobs completed, 1 failed"});
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
};

QTEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
