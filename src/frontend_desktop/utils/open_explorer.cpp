#include "frontend_desktop/utils/open_explorer.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#include <QUrl>
#endif

namespace quillane {

void open_explorer(const QString& path) {
    if (!QFileInfo(path).isDir())
        return;
#ifdef Q_OS_WIN
    // The shell's default action for a folder.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw QuillaneError(QStringLiteral("Cannot open the folder %1").arg(path));
#else
#ifdef Q_OS_MACOS
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif
    QProcess process;
    process.start(opener, {QDir::fromNativeSeparators(path)});
    if (!process.waitForStarted())
        throw QuillaneError(
            QStringLiteral("Cannot start %1: %2").arg(opener, process.errorString()));
    process.waitForFinished(-1);
#endif
}

} // namespace quillane
