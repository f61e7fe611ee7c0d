#pragma once

#include <QString>

#include <string_view>

namespace quillane {

// QString::fromUtf8 for text read back from storage. Nearly all of it is ASCII, which is copied
// as Latin-1 (the same characters) without going through the UTF-8 decoder.
QString text_from_utf8(std::string_view utf8);

} // namespace quillane
