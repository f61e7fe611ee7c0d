#pragma once

#include <QByteArray>
#include <QList>

namespace quillane {

// Cuts a byte stream into lines that end at "\n", "\r" or "\r\n", also when a "\r\n" pair or a
// line is split across two reads. Line endings are not part of the lines.
class LineSplitter {
public:
    QList<QByteArray> feed(const QByteArray& bytes);
    // The unfinished last line, when the stream ended without a line ending.
    QList<QByteArray> finish();

private:
    QByteArray _partial;
    bool _after_cr = false;
};

} // namespace quillane
