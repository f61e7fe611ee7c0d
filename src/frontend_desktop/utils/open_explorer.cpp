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
    // Detached: an opener that stays until the file manager closes must not block the window.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QDir::fromNativeSeparators(path)});
    if (!process.startDetached())
        throw QuillaneError(
            QStringLiteral("Cannot start %1: %2").arg(opener, process.errorString()));
#endif
}

} // namespace quillane
