#pragma once

#include <QString>

namespace quillane {

// The whole file as UTF-8 with every line end turned into "\n"; a byte-order mark stays as the
// first character. Throws QuillaneError naming the file when it cannot be read or is not UTF-8.
QString read_chapter_text_file(const QString& path);

// Whether a chapter text holds anything but white space; an empty file leaves the page's chapters
// as they were.
bool has_visible_text(const QString& text);

} // namespace quillane
