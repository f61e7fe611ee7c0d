/*
 * Passes a second start's files to the running instance through Qt's local sockets, one message
 * and one answer byte per hand-over. The receiver looks at the buffered bytes without consuming
 * them until read_files_message finds the list complete, then answers and emits files_received
 * within the same read.
 */
#include "frontend_desktop/instance_channel.h"

#include "frontend_desktop/instance_message.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace quillane {

namespace {
bool someone_listens(const QString& socket_name) {
    QLocalSocket probe;
    probe.connectToServer(socket_name);
    return probe.waitForConnected(500);
}
} // namespace

// Keeps the Qt server type out of the header. The pointer does not own: the server is a child of
// the InstanceServer, which deletes it.
struct InstanceServer::Listener {
    explicit Listener(QLocalServer* server) : server(server) {}
    QLocalServer* server;
};

bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(socket_name);
    if (!socket.waitForConnected(timeout_ms))
        return false;
    socket.write(files_message(files));
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    // A false return covers a timeout as well as a connection closed before the answer, as when
    // the receiver aborts on corrupt data.
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(timeout_ms))
            return false;
    return socket.read(1) == QByteArray(1, FILES_TAKEN);
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent), _listener(std::make_unique<Listener>(new QLocalServer(this))) {
    // Only the same user may hand files over.
    _listener->server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_listener->server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _listener->server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QStringList files;
                // Peeking leaves the bytes in the socket, so an incomplete list is decoded from
                // its start again when more arrives.
                switch (read_files_message(socket->peek(socket->bytesAvailable()), files)) {
                case MessageRead::Incomplete:
                    return; // the rest is still on its way
                case MessageRead::Corrupt:
                    socket->abort();
                    return;
                case MessageRead::Complete:
                    // Takes the decoded bytes out of the buffer; left there, they would be read as
                    // a new message at the next readyRead.
                    socket->readAll();
                    socket->write(QByteArray(1, FILES_TAKEN));
                    socket->flush();
                    emit files_received(files);
                    return;
                }
            });
        }
    });
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socket_name) {
    // Asked first: with access options set, Qt binds elsewhere and renames the socket into
    // place, which would silently take the name from a running instance.
    if (someone_listens(socket_name))
        return false;
    QLocalServer::removeServer(socket_name);
    return _listener->server->listen(socket_name);
}

} // namespace quillane
