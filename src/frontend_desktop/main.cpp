#include "core/config.h"
#include "core/logger.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/utils/startup_probe.h"
#include "frontend_desktop/window_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace quillane;

int main(int argc, char* argv[]) {
    QElapsedTimer since_main;
    since_main.start();
    try {
        runtime_dirs();
        LOG();
        Conf();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quillane cannot start: %s\n", e.what());
        QuillaneApplication app(argc, argv);
        present_error(QStringLiteral("Quillane"),
                      QStringLiteral("Quillane cannot start:\n%1").arg(QString::fromUtf8(e.what())),
                      nullptr);
        return 1;
    }

    QuillaneApplication app(argc, argv);
    // After the application object, which sets the locale from the environment.
    ensure_utf8_ctype();
    const QString icon_path = QDir(RUNTIME_DIR()).filePath(QStringLiteral("images/mp4.png"));
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // For bench/bench_startup: with QUILLANE_STARTUP_PROBE set, error reports go to standard error
    // (the offscreen platform's notes would open dialogs), and once the events of the first show
    // are handled the time since main() and the resident memory are printed and the program quits.
    const bool startup_probe = qEnvironmentVariableIsSet("QUILLANE_STARTUP_PROBE");
    if (startup_probe)
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(report));
        });

    std::unique_ptr<MainWindow> window;
    try {
        // The pages not seen at start are built once the window has painted.
        window = std::make_unique<MainWindow>(nullptr, MainWindow::PageBuilding::AfterFirstPaint);
    } catch (...) {
        report_unhandled_exception(QStringLiteral("Raised while building the main window."));
        return 1;
    }
    restore_window_state(*window, Conf());
    window->show();
    if (startup_probe)
        QTimer::singleShot(0, [&since_main] {
            print_startup_probe(since_main);
            QApplication::quit();
        });
    const int code = app.exec();
    if (!startup_probe)
        store_window_state(*window, Conf());
    return code;
}
