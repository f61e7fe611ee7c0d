#pragma once

#include <QString>

namespace quillane {

// A file name or message as a terminal may show it: control characters (an escape sequence
// that would repaint the terminal, a newline that would forge a line a script parses) become
// visible escapes, "\n", "\t", "\e" or "\xNN". Plain text comes back unchanged.
QString shown_text(const QString& text);

} // namespace quillane
