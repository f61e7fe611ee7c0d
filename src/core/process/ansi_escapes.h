#pragma once

#include <QString>

namespace quillane {

// The text without ANSI escape sequences (colour codes and other control sequences that
// programs print even into a pipe).
QString strip_ansi_escapes(const QString& text);

} // namespace quillane
