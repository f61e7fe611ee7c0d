#include "core/prefill/output_path.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

QString proposed_output_path_in(const QString& input_path, const QString& folder) {
    const QString name = QFileInfo(input_path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    return QDir(folder).filePath(stem + QStringLiteral("_new.mp4"));
}

QString proposed_output_path(const QString& input_path) {
    return proposed_output_path_in(input_path, QFileInfo(input_path).path());
}

} // namespace quillane
