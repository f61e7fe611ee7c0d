/*
 * Replaces a file with a copy that keeps the source's times, and finds an unused numbered name for
 * a path.
 */
#include "core/storage/file_backup.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>

namespace quillane {

void copy_file_with_times(const QString& source, const QString& target) {
    // QFile::copy never overwrites, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw QuillaneError(QStringLiteral("cannot replace %1").arg(target));
    QFile in(source);
    if (!in.copy(target))
        throw QuillaneError(
            QStringLiteral("cannot copy %1 to %2: %3").arg(source, target, in.errorString()));
    const QFileInfo info(source);
    QFile out(target);
    // setFileTime needs an open file; ReadWrite keeps the copied content, where WriteOnly alone
    // would truncate it.
    if (out.open(QIODevice::ReadWrite)) {
        out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
}

QString next_free_path(const QString& path) {
    QString candidate = path;
    // With a.db and a.db.1 present this gives a.db.2, since the number always goes on the original
    // path.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2").arg(path).arg(n);
    return candidate;
}

} // namespace quillane
