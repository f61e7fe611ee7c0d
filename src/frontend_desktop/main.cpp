#include "core/logger.h"
#include "core/utils/runtime_dirs.h"
#include "core/version.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

using namespace quillane;

int main(int argc, char* argv[]) {
    try {
        runtime_dirs();
        LOG();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quillane cannot start: %s\n", e.what());
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Quillane"),
                              QStringLiteral("Quillane cannot start:\n%1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(program_name);
    QApplication::setApplicationVersion(app_version.to_text());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("%1 %2").arg(program_name, app_version.to_text()));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
