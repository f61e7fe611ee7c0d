/*
 * Resolves a path through canonicalFilePath(), which is empty for a missing file, hence the
 * fallback.
 */
#include "core/prefill/input_path.h"

#include <QFileInfo>

namespace quillane {

QString resolved_input_path(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace quillane
