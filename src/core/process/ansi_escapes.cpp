#include "core/process/ansi_escapes.h"

namespace quillane {

namespace {
constexpr char16_t kEscape = 0x1B;
constexpr char16_t kBell = 0x07;

// Index just past the sequence that starts with ESC at `at`.
qsizetype skip_sequence(const QString& text, qsizetype at) {
    const qsizetype n = text.size();
    if (at + 1 >= n)
        return n;
    const char16_t kind = text[at + 1].unicode();
    qsizetype i = at + 2;
    if (kind == u'[') { // CSI: parameter and intermediate bytes, then one final byte
        while (i < n && !(text[i].unicode() >= 0x40 && text[i].unicode() <= 0x7E))
            ++i;
        return i < n ? i + 1 : n;
    }
    if (kind == u']') { // OSC: up to BEL or ESC backslash
        for (; i < n; ++i) {
            if (text[i].unicode() == kBell)
                return i + 1;
            if (text[i].unicode() == kEscape && i + 1 < n && text[i + 1] == u'\\')
                return i + 2;
        }
        return n;
    }
    return at + 2; // a two-character sequence
}
} // namespace

QString strip_ansi_escapes(const QString& text) {
    qsizetype at = text.indexOf(QChar(kEscape));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        out += QStringView(text).mid(from, at - from);
        from = skip_sequence(text, at);
        at = text.indexOf(QChar(kEscape), from);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace quillane
