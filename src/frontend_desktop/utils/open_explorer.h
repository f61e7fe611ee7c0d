#pragma once

#include <QString>

namespace quillane {

// Opens a folder in the system's file manager and waits for the opener to return. Does nothing
// unless path is an existing directory. Throws QuillaneError when the opener cannot be started.
void open_explorer(const QString& path);

} // namespace quillane
