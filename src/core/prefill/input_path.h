#pragma once

#include <QString>

namespace quillane {

// The path a page takes a file under: absolute with symbolic links resolved; a path that does not
// exist stays absolute, so that reading it can name the missing file.
QString resolved_input_path(const QString& path);

} // namespace quillane
