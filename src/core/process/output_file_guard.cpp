/*
 * Compares two snapshots of one path, taken at construction and at removal, and deletes the file
 * only when they differ. A missing file is the default State, so a newly created empty file still
 * differs through its exists flag.
 */
#include "core/process/output_file_guard.h"

#include "core/logger.h"

#include <QFile>
#include <QFileInfo>

namespace quillane {

OutputFileGuard::OutputFileGuard(const QString& path) : _path(path), _before(state_of(path)) {}

OutputFileGuard::State OutputFileGuard::state_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

bool OutputFileGuard::remove_if_written() const {
    const State now = state_of(_path);
    // An equal snapshot means the run left the file alone, so it stays.
    if (!now.exists || now == _before)
        return false;
    if (!QFile::remove(_path)) {
        LOG().warning(QStringLiteral("Could not remove the partial output file %1").arg(_path));
        return false;
    }
    LOG().info(QStringLiteral("Removed the partial output file of a cancelled job: %1").arg(_path));
    return true;
}

} // namespace quillane
