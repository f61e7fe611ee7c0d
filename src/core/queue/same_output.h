#pragma once

#include <QString>

namespace quillane {

// Whether two output paths name one file: the same absolute path, or one that differs only in
// letter case where the folder's file system ignores case (Windows and macOS by default; on
// other systems a case-insensitive mount or folder, found by looking its entries up in the
// other case).
bool same_output_file(const QString& a, const QString& b);

} // namespace quillane
