/*
 * Writes and reads the framed messages that pass between two instances. The writers put a
 * four-byte magic and a length before a body. The reader gathers header and body over as many
 * calls as the bytes need, takes the kind from the magic, and checks the body before it reports a
 * message as complete. Its progress lies in _header, _body and _length, where -1 means that the
 * header is still being read.
 */
#include "instance/instance_message.h"

#include <QtEndian>

#include <algorithm>

namespace quillane {

namespace {
constexpr QByteArrayView MAGIC = "QLN1";
constexpr QByteArrayView QUEUE_MAGIC = "QLQ1";
constexpr qsizetype HEADER_BYTES = 8;

// The resize makes room for four bytes after the magic, which the length then fills: a body of 300
// bytes gives 00 00 01 2C.
QByteArray framed(const QByteArray& body, QByteArrayView magic = MAGIC) {
    QByteArray message = magic.toByteArray();
    message.resize(HEADER_BYTES);
    qToBigEndian(quint32(body.size()), message.data() + MAGIC.size());
    return message + body;
}
} // namespace

QList<QByteArray> files_messages(const QStringList& files) {
    QList<QByteArray> messages;
    QByteArray body;
    qsizetype count = 0;
    for (const QString& file : files) {
        const QByteArray name = file.toUtf8();
        if (name.isEmpty() || name.contains('\0') || name.size() + 1 > MAX_MESSAGE_BYTES)
            continue;
        // The closing NUL counts towards the byte limit. 4097 short names give two messages, with
        // 4096 names and 1.
        if (count == MAX_MESSAGE_FILES || body.size() + name.size() + 1 > MAX_MESSAGE_BYTES) {
            messages.append(framed(body));
            body.clear();
            count = 0;
        }
        body += name;
        body += '\0';
        ++count;
    }
    // A list whose names were all left out also gives one message without files.
    if (count > 0 || messages.isEmpty())
        messages.append(framed(body));
    return messages;
}

QByteArray queue_message(const QByteArray& json) {
    if (json.size() > MAX_MESSAGE_BYTES)
        return {};
    return framed(json, QUEUE_MAGIC);
}

MessageReader::Read MessageReader::take(QByteArrayView& bytes) {
    if (_is_broken)
        return Read::Broken;
    if (_length < 0) {
        // With 5 header bytes held and 10 offered, 3 are taken and 7 stay in `bytes` for the body.
        const qsizetype n = std::min(HEADER_BYTES - _header.size(), bytes.size());
        _header.append(bytes.first(n));
        bytes = bytes.sliced(n);
        if (_header.size() < HEADER_BYTES)
            return Read::Incomplete;
        if (_header.startsWith(MAGIC))
            _kind = Kind::Files;
        else if (_header.startsWith(QUEUE_MAGIC))
            _kind = Kind::Queue;
        else
            return _broken();
        const quint32 length = qFromBigEndian<quint32>(_header.constData() + MAGIC.size());
        // Refused before a byte of it is kept.
        if (length > quint32(MAX_MESSAGE_BYTES))
            return _broken();
        _length = qsizetype(length);
    }
    // For a length of zero nothing is awaited here, and the message completes in the same call as
    // its header.
    const qsizetype n = std::min(_length - _body.size(), bytes.size());
    _body.append(bytes.first(n));
    bytes = bytes.sliced(n);
    if (_body.size() < _length)
        return Read::Incomplete;
    if (!_parse_body())
        return _broken();
    // Only the framing state is reset: the parsed files or JSON stay readable until the next body
    // is parsed.
    _header.clear();
    _body.clear();
    _length = -1;
    return Read::Complete;
}

MessageReader::Read MessageReader::_broken() {
    _is_broken = true;
    _header.clear();
    _body.clear();
    _files.clear();
    _queue_json.clear();
    return Read::Broken;
}

bool MessageReader::_parse_body() {
    _files.clear();
    _queue_json.clear();
    if (_kind == Kind::Queue) {
        // The JSON itself is read by its receiver; here only that it is text.
        if (_body.isEmpty() || !QByteArrayView(_body).isValidUtf8())
            return false;
        _queue_json = _body;
        return true;
    }
    if (_body.isEmpty())
        return true;
    // The final NUL is what lets indexOf below find an end for each name.
    if (!_body.endsWith('\0') || _body.count('\0') > MAX_MESSAGE_FILES)
        return false;
    QByteArrayView rest(_body);
    while (!rest.isEmpty()) {
        const QByteArrayView name = rest.first(rest.indexOf('\0'));
        if (name.isEmpty() || !name.isValidUtf8())
            return false;
        _files.append(QString::fromUtf8(name));
        rest = rest.sliced(name.size() + 1);
    }
    return true;
}

} // namespace quillane
