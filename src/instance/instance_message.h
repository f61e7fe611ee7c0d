#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace quillane {

// What a second start sends to the running instance, the byte the running one answers each
// message with once it has taken it, and the byte with which the second start, having had every
// answer in time, confirms the hand-over. Only a confirmed hand-over opens the files: a start
// that gave up waiting opens them in a window of its own, and what it sent is dropped. Both
// sides are the same build. A message is
//   "QLN1"   4 bytes: the format
//   length   4 bytes, big-endian: the bytes that follow, at most MAX_MESSAGE_BYTES
//   files    each in UTF-8 and ended by a NUL, at most MAX_MESSAGE_FILES of them
// A message without files asks the running window to come forward.
// quillane-cli's requests to the queue's owner, and each part of the owner's reply, travel as
// queue messages: "QLQ1", the length as above, and one JSON object in UTF-8 (see queue_channel.h).
// They get no FILES_TAKEN answer: the reply is the answer.
inline constexpr char FILES_TAKEN = '1';
inline constexpr char HAND_OVER_CONFIRMED = '2';
inline constexpr qsizetype MAX_MESSAGE_BYTES = 1024 * 1024;
inline constexpr qsizetype MAX_MESSAGE_FILES = 4096;

// The messages that carry `files`: one, or as many as the limits need; one without files for
// none. A name no message can carry (empty, or with a NUL) is left out.
QList<QByteArray> files_messages(const QStringList& files);

// A queue message holding `json`; empty when it is over MAX_MESSAGE_BYTES.
QByteArray queue_message(const QByteArray& json);

// Reads messages as their bytes arrive, each byte once, keeping no more than one message.
class MessageReader {
public:
    enum class Read { Incomplete, Complete, Broken };
    enum class Kind { Files, Queue };

    // Takes bytes from the front of `bytes`, up to the end of one message. Complete when a
    // message is whole: its files are then in files(), and the next message starts. Broken for
    // bytes that are no message, and from then on: the connection is to be dropped.
    Read take(QByteArrayView& bytes);
    const QStringList& files() const { return _files; }
    // Of the message just completed: files (files()) or a queue message (queue_json()).
    Kind kind() const { return _kind; }
    const QByteArray& queue_json() const { return _queue_json; }
    // Whether the next byte starts a message (none is half-read): where the confirmation may
    // stand.
    bool between_messages() const { return !_is_broken && _header.isEmpty(); }

private:
    Read _broken();
    bool _parse_body();

    QByteArray _header;
    qsizetype _length = -1; // of the body, once the header is in
    QByteArray _body;
    QStringList _files;
    Kind _kind = Kind::Files;
    QByteArray _queue_json;
    bool _is_broken = false;
};

} // namespace quillane
