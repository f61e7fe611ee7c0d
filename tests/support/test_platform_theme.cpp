// A platform theme for the tests on Qt 6.8 and later, where the colour scheme lives in the
// platform theme. Like a desktop's theme it reports the system's scheme (here the application
// property "test_system_scheme": "dark" or "light") and takes the application's requests.
// Loaded with QT_QPA_PLATFORMTHEME=quillanetest.
#include <QGuiApplication>
#include <QtGui/qpa/qplatformtheme.h>
#include <QtGui/qpa/qplatformthemeplugin.h>
#include <QtGui/qpa/qwindowsysteminterface.h>

namespace {

class SchemeTheme : public QPlatformTheme {
public:
    Qt::ColorScheme colorScheme() const override {
        if (_requested != Qt::ColorScheme::Unknown)
            return _requested;
        const QString system = qApp ? qApp->property("test_system_scheme").toString() : QString();
        if (system == QLatin1String("dark"))
            return Qt::ColorScheme::Dark;
        if (system == QLatin1String("light"))
            return Qt::ColorScheme::Light;
        return Qt::ColorScheme::Unknown;
    }

    void requestColorScheme(Qt::ColorScheme scheme) override {
        if (scheme == _requested)
            return;
        _requested = scheme;
        QWindowSystemInterface::handleThemeChange<QWindowSystemInterface::SynchronousDelivery>();
    }

private:
    Qt::ColorScheme _requested = Qt::ColorScheme::Unknown;
};

} // namespace

class SchemeThemePlugin : public QPlatformThemePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "test_platform_theme.json")
public:
    QPlatformTheme* create(const QString& key, const QStringList&) override {
        return key.compare(QLatin1String("quillanetest"), Qt::CaseInsensitive) == 0
                   ? new SchemeTheme
                   : nullptr;
    }
};

#include "test_platform_theme.moc"
