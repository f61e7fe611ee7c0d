#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace quillane {

// quillane-cli's road to the process that owns the queue (a window, or a quillane-cli run):
// the request goes over the owner's socket as one queue message; the reply comes back as
// messages until the owner closes the connection. While a reply comes, the caller may ask the
// owner to stop what the request started (a run followed, and Ctrl+C pressed). The same user
// only, and the same bounds on every message, as a hand-over of files.

// The owner's side of one request. send() and close() may be called from any thread; the
// signals come on the thread of the server that took the request.
class QueueReply : public QObject {
    Q_OBJECT
public:
    // One message of the reply; false once the other side is gone (or not reading for long).
    virtual bool send(const QByteArray& json) = 0;
    // After the last message: the other side then sees the reply's end.
    virtual void close() = 0;

signals:
    // The other side sent a message after its request (a stop: see queue_messages.h).
    void message_received(const QByteArray& json);
    // The other side closed the connection.
    void gone();
};

// The caller's side. Connects to the owner at `socket_path`, sends the request and hands each
// message of the reply to on_message until the owner closes the connection. Whenever `wake_fd`
// (-1 for none) becomes readable, wake() is called, and the message it returns, if any, is sent
// to the owner. False when no owner of the user's own listens there or the request could not be
// sent; true once the reply has ended.
bool call_queue_owner(const QString& socket_path, const QByteArray& request_json,
                      const std::function<void(const QByteArray&)>& on_message, int wake_fd = -1,
                      const std::function<QByteArray()>& wake = {});

} // namespace quillane
