#pragma once

#include <QString>

namespace quillane {

// Copies source to target, replacing an existing target, and gives the copy the source's
// modification and access times. Throws QuillaneError with the reason.
void copy_file_with_times(const QString& source, const QString& target);

// path itself when nothing exists there, else path.1, path.2, ... the first that is free.
QString next_free_path(const QString& path);

} // namespace quillane
