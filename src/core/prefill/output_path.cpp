/*
 * Joins a folder with the input's completeBaseName(), which drops just the last suffix, and
 * "_new.mp4"; the one-argument form passes the input's own folder.
 */
#include "core/prefill/output_path.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

QString proposed_output_path_in(const QString& input_path, const QString& folder) {
    return QDir(folder).filePath(QFileInfo(input_path).completeBaseName() +
                                 QStringLiteral("_new.mp4"));
}

QString proposed_output_path(const QString& input_path) {
    return proposed_output_path_in(input_path, QFileInfo(input_path).path());
}

} // namespace quillane
