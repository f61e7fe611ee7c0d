#include "instance/instance_channel.h"

#include "instance/instance_message.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>
#include <utility>

namespace quillane {

namespace {
bool someone_listens(const QString& socket_name) {
    QLocalSocket probe;
    probe.connectToServer(socket_name);
    return probe.waitForConnected(500);
}

int remaining_ms(const QDeadlineTimer& deadline) {
    return int(deadline.remainingTime());
}
} // namespace

struct InstanceServer::Listener {
    explicit Listener(QLocalServer* server) : server(server) {}
    QLocalServer* server;
};

bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms) {
    if (socket_name.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeout_ms);
    QLocalSocket socket;
    socket.connectToServer(socket_name);
    if (!socket.waitForConnected(remaining_ms(deadline)))
        return false;
    const QList<QByteArray> messages = files_messages(files);
    socket.write(messages.join());
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining_ms(deadline)))
            return false;
    // One answer a message.
    while (socket.bytesAvailable() < messages.size())
        if (!socket.waitForReadyRead(remaining_ms(deadline)))
            return false;
    if (socket.read(messages.size()) != QByteArray(messages.size(), FILES_TAKEN))
        return false;
    // Confirmed only while this start still waits: past its time it opens its own window, and
    // the running one, unconfirmed, drops what it took.
    if (deadline.hasExpired())
        return false;
    socket.write(QByteArray(1, HAND_OVER_CONFIRMED));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining_ms(deadline)))
            return false;
    return true;
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent), _listener(std::make_unique<Listener>(new QLocalServer(this))) {
    // Only the same user may hand files over.
    _listener->server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_listener->server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _listener->server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The messages answered wait for the sender's confirmation, and go with the
            // connection without it.
            auto reader = std::make_shared<MessageReader>();
            auto taken = std::make_shared<QList<QStringList>>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, taken] {
                const QByteArray received = socket->readAll();
                QByteArrayView bytes(received);
                while (!bytes.isEmpty()) {
                    if (reader->between_messages() && bytes.front() == HAND_OVER_CONFIRMED) {
                        bytes = bytes.sliced(1);
                        // From the event loop: a receiver that opens a dialog does not run
                        // inside this read.
                        for (const QStringList& files : std::exchange(*taken, {}))
                            QMetaObject::invokeMethod(
                                this, [this, files] { emit files_received(files); },
                                Qt::QueuedConnection);
                        continue;
                    }
                    switch (reader->take(bytes)) {
                    case MessageReader::Read::Incomplete:
                        break; // the rest is still on its way
                    case MessageReader::Read::Broken:
                        socket->abort();
                        return;
                    case MessageReader::Read::Complete:
                        socket->write(QByteArray(1, FILES_TAKEN));
                        socket->flush();
                        taken->append(reader->files());
                        break;
                    }
                }
            });
        }
    });
}

InstanceServer::~InstanceServer() = default;

InstanceServer::Claim InstanceServer::claim(const QString& socket_name) {
    return socket_name.isEmpty() ? Claim::Unavailable : Claim::Taken;
}

bool InstanceServer::listen(const QString& socket_name) {
    // Asked first: with access options set, Qt binds elsewhere and renames the socket into
    // place, which would silently take the name from a running instance.
    if (socket_name.isEmpty() || someone_listens(socket_name))
        return false;
    QLocalServer::removeServer(socket_name);
    return _listener->server->listen(socket_name);
}

} // namespace quillane
