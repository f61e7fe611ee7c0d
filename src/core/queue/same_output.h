#pragma once

#include <QString>

namespace quillane {

// Whether two paths name one file. Two files that exist are one when their device and inode
// agree: a symbolic link, a hard link (as download managers import) or a name in another case on
// a folder that ignores case is the file it reaches. Otherwise (an output not written yet) the
// paths are compared with their folders' links resolved, by the same name, or by one that differs
// only in letter case where the folder's file system ignores case (Windows and macOS by default;
// on other systems a case-insensitive mount or folder, found by looking its entries up in the
// other case).
bool same_output_file(const QString& a, const QString& b);

} // namespace quillane
