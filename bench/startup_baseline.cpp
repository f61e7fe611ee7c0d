// The baseline of the start-up benchmarks: the smallest Qt Widgets program that shows a window of
// quillane's size. Under QUILLANE_STARTUP_PROBE it reports like quillane does and quits;
// otherwise it stays open until it is ended.

#include "frontend_desktop/utils/startup_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[]) {
    QElapsedTimer since_main;
    since_main.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    if (qEnvironmentVariableIsSet("QUILLANE_STARTUP_PROBE"))
        QTimer::singleShot(0, [&since_main] {
            quillane::print_startup_probe(since_main);
            QApplication::quit();
        });
    return app.exec();
}
