#include "core/config.h"
#include "core/logger.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "core/version.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/command_line.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/instance/file_opener.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/utils/font_warm_up.h"
#include "frontend_desktop/utils/startup_probe.h"
#include "frontend_desktop/window_state.h"
#include "instance/instance_channel.h"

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
    // Before anything touches a file or needs a display.
    QStringList raw_arguments;
    for (int i = 1; i < argc; ++i)
        raw_arguments.append(QString::fromLocal8Bit(argv[i]));
    if (parse_command_line(raw_arguments, QDir::currentPath()).show_version) {
        std::printf("%s %s\n", qPrintable(program_name), qPrintable(app_version.to_text()));
        return 0;
    }
    FontConfigWarmUp font_config;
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

    // Qt has taken its own options out of the arguments by now.
    const CommandLine command_line =
        parse_command_line(QApplication::arguments().mid(1), QDir::currentPath());
    for (const QString& option : command_line.unknown_options)
        std::fprintf(stderr, "Quillane: unknown option %s ignored\n", qPrintable(option));
    // One window per user: a second start hands its files to the running one, or with none
    // (the launcher clicked twice) asks it to come forward. Where nobody listens the connect
    // fails at once, and this start claims the socket before it builds its window: of two
    // starts at the same moment only one can, and the other hands over to it once it listens.
    // Without a safe socket (said when found) this start runs on its own.
    const QString socket_name = instance_socket_name();
    auto instances = std::make_unique<InstanceServer>();
    if (!socket_name.isEmpty() && hand_over_or_claim(*instances, socket_name, command_line.files)) {
        LOG().info(command_line.files.isEmpty()
                       ? QStringLiteral("Asked the running window to come forward")
                       : QStringLiteral("Handed %1 file(s) to the running window")
                             .arg(command_line.files.size()));
        // Not while fontconfig is still being read: the application's teardown frees what the
        // warm-up thread may still be using.
        font_config.wait();
        return 0;
    }

    // For bench/bench_startup: with QUILLANE_STARTUP_PROBE set, once the events of the first show
    // are handled the time since main() and the resident memory are printed and the program quits.
    // There, and wherever the window runs unseen on the offscreen platform (benches, tests), error
    // reports go to standard error: that platform's notes on what it cannot do (raise a window,
    // size hints) would open dialogs nobody closes, and files from outside wait for those.
    const bool startup_probe = qEnvironmentVariableIsSet("QUILLANE_STARTUP_PROBE");
    if (startup_probe || QApplication::platformName() == QLatin1String("offscreen"))
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(report));
        });

    font_config.wait();
    std::unique_ptr<MainWindow> window;
    try {
        // A page is built when it is first needed: most starts show one or two.
        window = std::make_unique<MainWindow>(nullptr, MainWindow::PageBuilding::WhenNeeded);
    } catch (...) {
        report_unhandled_exception(QStringLiteral("Raised while building the main window."));
        return 1;
    }
    restore_window_state(*window, Conf());
    window->show();

    auto* opener = new FileOpener(*window);
    QObject::connect(instances.get(), &InstanceServer::files_received, opener,
                     [&window, opener](const QStringList& files) {
                         // A minimized window is raised only once it is shown again.
                         window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                         window->show();
                         window->raise();
                         window->activateWindow();
                         if (files.isEmpty())
                             LOG().info(QStringLiteral("Came forward for a second start"));
                         else
                             opener->open(files);
                     });
    // Another instance may be listening already; this one then just runs on its own.
    if (!socket_name.isEmpty())
        instances->listen(socket_name);
    if (!command_line.files.isEmpty())
        QTimer::singleShot(0, opener,
                           [opener, &command_line] { opener->open(command_line.files); });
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
