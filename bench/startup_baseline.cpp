// The baseline of the start-up benchmarks: the smallest Qt Widgets program that shows a window of
// quillane's size with one line of text (--text). Under QUILLANE_STARTUP_PROBE it reports like
// quillane does and quits; otherwise it stays open until it is ended. Without --text the window
// lays out no text and so never loads the fonts or their configuration: the benchmarks show it
// beside the baseline, for what any text costs.

#include "frontend_desktop/utils/startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[]) {
    QElapsedTimer since_main;
    since_main.start();
    QApplication app(argc, argv);
    QMainWindow window;
    if (app.arguments().contains(QStringLiteral("--text")))
        window.setCentralWidget(new QLabel(QStringLiteral("Quillane"), &window));
    window.resize(1000, 700);
    window.show();
    if (qEnvironmentVariableIsSet("QUILLANE_STARTUP_PROBE"))
        QTimer::singleShot(0, [&since_main] {
            quillane::print_startup_probe(since_main);
            QApplication::quit();
        });
    return app.exec();
}
