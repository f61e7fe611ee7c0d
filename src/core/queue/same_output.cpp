#include "core/queue/same_output.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <sys/stat.h>
#endif

namespace quillane {

namespace {
// Whether both files exist, and if so whether they are one.
std::optional<bool> same_existing_file(const QString& a, const QString& b) {
#if defined(Q_OS_WIN)
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!first.exists() || !second.exists())
        return std::nullopt;
    return first.canonicalFilePath().compare(second.canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return std::nullopt;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

// The path with its folder's links resolved, where the folder exists.
QString with_resolved_folder(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(info.fileName());
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
bool same_inode(const QString& a, const QString& b) {
    return same_existing_file(a, b).value_or(false);
}

QString flipped_case(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}

// Looks up an entry of the folder under its name in the other case: found as the same file,
// the folder ignores case. A folder without such an entry is taken as case-sensitive.
bool folder_ignores_case(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString other = flipped_case(name);
        if (other != name)
            return same_inode(dir.filePath(name), dir.filePath(other));
    }
    return false;
}
#endif
} // namespace

bool same_output_file(const QString& a, const QString& b) {
    QString first = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    QString second = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    if (first == second)
        return true;
    if (const std::optional<bool> same = same_existing_file(first, second))
        return *same;
    first = with_resolved_folder(first);
    second = with_resolved_folder(second);
    if (first == second)
        return true;
    if (first.compare(second, Qt::CaseInsensitive) != 0)
        return false;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const QString folder = QFileInfo(first).absolutePath();
    // The folders may differ in case too: only one found the same on disk can be one folder.
    const QString other_folder = QFileInfo(second).absolutePath();
    if (folder != other_folder && !same_inode(folder, other_folder))
        return false;
    return folder_ignores_case(folder);
#endif
}

} // namespace quillane
