/*
 * Carries file lists from a second start to the running instance over Qt's local sockets. The
 * sender connects, writes its messages in one go and waits for as many answer bytes, all against
 * one deadline. The receiver keeps a MessageReader for each connection, answers a complete message
 * with FILES_TAKEN and emits files_received later, from the event loop. Before binding, listen()
 * probes the name, so a live instance keeps it.
 */
#include "frontend_desktop/instance/instance_channel.h"

#include "frontend_desktop/instance/instance_message.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace quillane {

namespace {
bool someone_listens(const QString& socket_name) {
    QLocalSocket probe;
    probe.connectToServer(socket_name);
    return probe.waitForConnected(500);
}

// Gives a wait what is left of the shared deadline: of 3000 ms with 400 spent connecting, 2600
// remain. Once it has expired this is 0, and the next wait does not block.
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
    // One wait may cover only part of the data, so it repeats until Qt's write buffer is empty.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining_ms(deadline)))
            return false;
    // One answer a message.
    while (socket.bytesAvailable() < messages.size())
        if (!socket.waitForReadyRead(remaining_ms(deadline)))
            return false;
    // Three messages need three FILES_TAKEN bytes; one different byte makes the hand-over count as
    // failed.
    return socket.read(messages.size()) == QByteArray(messages.size(), FILES_TAKEN);
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent), _listener(std::make_unique<Listener>(new QLocalServer(this))) {
    // Only the same user may hand files over.
    _listener->server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_listener->server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _listener->server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Shared with the lambda below, so a message split over several readyRead signals
            // continues where the last read stopped.
            auto reader = std::make_shared<MessageReader>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
                const QByteArray received = socket->readAll();
                QByteArrayView bytes(received);
                // One read may hold several messages. The loop relies on take() moving `bytes`
                // past what it used.
                while (!bytes.isEmpty()) {
                    switch (reader->take(bytes)) {
                    case MessageReader::Read::Incomplete:
                        break; // the rest is still on its way
                    case MessageReader::Read::Broken:
                        socket->abort();
                        return;
                    case MessageReader::Read::Complete:
                        socket->write(QByteArray(1, FILES_TAKEN));
                        socket->flush();
                        // From the event loop: a receiver that opens a dialog does not run
                        // inside this read.
                        QMetaObject::invokeMethod(
                            this, [this, files = reader->files()] { emit files_received(files); },
                            Qt::QueuedConnection);
                        break;
                    }
                }
            });
        }
    });
}

// Defined here because unique_ptr can delete Listener only where the type is complete.
InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socket_name) {
    // Asked first: with access options set, Qt binds elsewhere and renames the socket into
    // place, which would silently take the name from a running instance.
    if (socket_name.isEmpty() || someone_listens(socket_name))
        return false;
    QLocalServer::removeServer(socket_name);
    return _listener->server->listen(socket_name);
}

} // namespace quillane
