// The baseline of bench_startup: the smallest Qt Widgets program that shows a window, reporting
// like quillane does under QUILLANE_STARTUP_PROBE.

#include "frontend_desktop/utils/startup_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[]) {
    QElapsedTimer since_main;
    since_main.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, [&since_main] {
        quillane::print_startup_probe(since_main);
        QApplication::quit();
    });
    return app.exec();
}
