#pragma once

#include <QString>

namespace quillane {

// Absolute path of the running executable, known before any QCoreApplication exists.
QString executable_path();

} // namespace quillane
