/*
 * Turns reads of any size into whole lines by carrying two things from one feed to the next: the
 * text after the last line ending, and whether the read ended in "\r". Call finish once the stream
 * ends, or an unterminated last line stays in the buffer.
 */
#include "core/process/line_splitter.h"

namespace quillane {

QList<QByteArray> LineSplitter::feed(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    if (_after_cr && !bytes.isEmpty()) {
        if (bytes.front() == '\n')
            from = 1; // the second half of a "\r\n" that the previous read ended in
        _after_cr = false;
    }
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        _partial.append(bytes.constData() + from, i - from);
        lines.append(std::move(_partial));
        _partial.clear();
        if (c == '\r') {
            // For "a\r" then "\nb", the first read gives "a"; without the flag the second would
            // add an empty line.
            if (i + 1 == bytes.size())
                _after_cr = true;
            else if (bytes[i + 1] == '\n')
                ++i;
        }
        from = i + 1;
    }
    _partial.append(bytes.constData() + from, bytes.size() - from);
    return lines;
}

QList<QByteArray> LineSplitter::finish() {
    _after_cr = false;
    if (_partial.isEmpty())
        return {};
    QList<QByteArray> last{std::move(_partial)};
    _partial.clear();
    return last;
}

} // namespace quillane
