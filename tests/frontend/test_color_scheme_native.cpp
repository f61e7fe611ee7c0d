// The colour scheme on Qt 6.8 and later with a platform that reports a scheme and takes requests
// (the test theme of support/test_platform_theme.cpp): the style hints carry it, not a palette.
#include "frontend_desktop/widgets/color_scheme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QtGui/qpa/qwindowsysteminterface.h>

using namespace quillane;

namespace {
// The test theme reads the property. Synchronous delivery passes the change through Qt before the
// call returns, so callers can compare at once.
void report_system_scheme(const char* scheme) {
    qApp->setProperty("test_system_scheme", QString::fromLatin1(scheme));
    QWindowSystemInterface::handleThemeChange<QWindowSystemInterface::SynchronousDelivery>();
}

Qt::ColorScheme hinted() {
    return QGuiApplication::styleHints()->colorScheme();
}
} // namespace

class TestColorSchemeNative : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        color_scheme(); // created before the first report, as in the application
        // Without the test theme the property has no effect, and failing here stops the remaining
        // tests instead of letting them fail for an unclear reason.
        report_system_scheme("dark");
        if (hinted() != Qt::ColorScheme::Dark)
            QFAIL("the test platform theme is not loaded (QT_QPA_PLATFORMTHEME, QT_PLUGIN_PATH)");
    }
    // Runs after each row, so the next one starts on Auto over a dark system. Auto comes first so
    // that no requested theme stands in the way of the report.
    void cleanup() {
        apply_theme(QStringLiteral("Auto"));
        report_system_scheme("dark");
    }

    void auto_follows_the_system_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<int>("expected");
        QTest::newRow("dark") << QByteArray("dark") << int(ColorScheme::Scheme::Dark);
        QTest::newRow("light") << QByteArray("light") << int(ColorScheme::Scheme::Light);
    }
    void auto_follows_the_system() {
        QFETCH(QByteArray, system);
        QFETCH(int, expected);
        // Starting from a fixed Dark gives Auto a request to withdraw: on the light row the scheme
        // has to move from Dark to Light.
        apply_theme(QStringLiteral("Dark"));
        report_system_scheme(system.constData());
        apply_theme(QStringLiteral("Auto"));
        QCOMPARE(int(color_scheme().current()), expected);
    }

    void system_change_is_announced_once() {
        apply_theme(QStringLiteral("Auto"));
        QSignalSpy changed(&color_scheme(), &ColorScheme::changed);
        // The system starts dark, so the first light report is a change, the repeated one is not,
        // and the return to dark makes two.
        report_system_scheme("light");
        report_system_scheme("light");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<ColorScheme::Scheme>(), ColorScheme::Scheme::Light);
        report_system_scheme("dark");
        QCOMPARE(changed.size(), 2);
    }

    // The request reaches the platform, which then reports it: no palette of ours is involved.
    void theme_is_requested_from_the_platform_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("expected");
        QTest::newRow("Light on a dark system")
            << QByteArray("dark") << "Light" << int(ColorScheme::Scheme::Light);
        QTest::newRow("Dark on a light system")
            << QByteArray("light") << "Dark" << int(ColorScheme::Scheme::Dark);
        // Sepia on a light system gives Dark, so unknown text neither follows the system nor means
        // Light.
        QTest::newRow("unknown text is dark")
            << QByteArray("light") << "Sepia" << int(ColorScheme::Scheme::Dark);
    }
    void theme_is_requested_from_the_platform() {
        QFETCH(QByteArray, system);
        QFETCH(QString, theme);
        QFETCH(int, expected);
        report_system_scheme(system.constData());
        apply_theme(theme);
        QCOMPARE(int(color_scheme().current()), expected);
        // The style hints must agree with color_scheme(), which shows that the request went
        // through the platform.
        QCOMPARE(hinted(), expected == int(ColorScheme::Scheme::Dark) ? Qt::ColorScheme::Dark
                                                                      : Qt::ColorScheme::Light);
        apply_theme(QStringLiteral("Auto"));
        // Auto withdraws the request, so the hints return to what the system last reported.
        QCOMPARE(hinted(), system == "dark" ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light);
    }
};

QTEST_MAIN(TestColorSchemeNative)
#include "test_color_scheme_native.moc"
