/*
 * Replaces control characters in a text with visible escapes, in a second pass that runs only when
 * a first one finds any.
 */
#include "core/commands/shown_text.h"

namespace quillane {

namespace {
// The last range matters too: 0x9b alone can begin a terminal sequence, like ESC followed by "[".
bool is_control(char16_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0);
}
} // namespace

QString shown_text(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        plain = plain && !is_control(c.unicode());
    if (plain)
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The named escapes are tested before is_control, which would match them too. Others get
        // two hex digits, so 0x07 becomes \x07.
        if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        else if (u == 0x1b)
            shown += QStringLiteral("\\e");
        else if (is_control(u))
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace quillane
