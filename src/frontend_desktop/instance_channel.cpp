/*
 * Hands a second start's files to the running instance as one QDataStream string list, answered by
 * one FILES_TAKEN byte. Both sides get the same socket name from the user's runtime folder, user
 * id or user name. The receiver writes its answer before it emits files_received, so the sender
 * need not wait for the connected slots.
 */
#include "frontend_desktop/instance_channel.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quillane {

namespace {
constexpr char FILES_TAKEN = '1';

bool someone_listens(const QString& socket_name) {
    QLocalSocket probe;
    probe.connectToServer(socket_name);
    return probe.waitForConnected(500);
}
} // namespace

QString instance_socket_name() {
#ifdef Q_OS_UNIX
    const QString runtime_dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime_dir.isEmpty() && QDir(runtime_dir).exists())
        return QDir(runtime_dir).filePath(QStringLiteral("quillane.socket"));
    // The user id keeps users apart: user 1000 gets "quillane-1000".
    return QStringLiteral("quillane-%1").arg(getuid());
#else
    return QStringLiteral("quillane-%1").arg(qEnvironmentVariable("USERNAME"));
#endif
}

bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(socket_name);
    // The timeout applies to each wait on its own, not to the call as a whole.
    if (!socket.waitForConnected(timeout_ms))
        return false;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << files;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(timeout_ms))
            return false;
    return socket.read(1) == QByteArray(1, FILES_TAKEN);
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), _server(new QLocalServer(this)) {
    // Only the same user may hand files over.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &InstanceServer::_accept_connections);
}

bool InstanceServer::listen(const QString& socket_name) {
    // Asked first: with access options set, Qt binds elsewhere and renames the socket into
    // place, which would silently take the name from a running instance.
    if (someone_listens(socket_name))
        return false;
    // Nobody answered the probe within its 500 ms, so a socket still at this name is taken for a
    // leftover.
    QLocalServer::removeServer(socket_name);
    return _server->listen(socket_name);
}

void InstanceServer::_accept_connections() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            // The list may arrive in pieces. The transaction puts the bytes of a partial list
            // back, so the next readyRead decodes it again from its start.
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction()) {
                // A list cut short has the status ReadPastEnd and keeps the connection open; only
                // corrupt data ends it.
                if (in.status() == QDataStream::ReadCorruptData)
                    socket->abort();
                return; // else the rest is still on its way
            }
            socket->write(QByteArray(1, FILES_TAKEN));
            socket->flush();
            emit files_received(files);
        });
    }
}

} // namespace quillane
