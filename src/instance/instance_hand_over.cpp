// A start's choice between handing over to the running instance and becoming it, alike on
// every system.
#include "instance/instance_channel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace quillane {

QString channel_socket_file_name(const QString& config_dir, ChannelKind kind) {
    const QFileInfo folder(config_dir);
    const QString canonical = folder.canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash(
            (canonical.isEmpty() ? folder.absoluteFilePath() : canonical).toUtf8(),
            QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return QStringLiteral("quillane-%1%2")
        .arg(QString::fromLatin1(digest), kind == ChannelKind::Window
                                              ? QStringLiteral(".socket")
                                              : QStringLiteral(".queue.socket"));
}

bool hand_over_or_claim(InstanceServer& server, const QString& socket_name,
                        const QStringList& files, int patience_ms) {
    const QDeadlineTimer patience(patience_ms);
    while (true) {
        const int wait_ms = int(std::clamp<qint64>(patience.remainingTime(), 1, 3000));
        if (hand_over_to_running_instance(socket_name, files, wait_ms))
            return true;
        if (server.claim(socket_name) != InstanceServer::Claim::HeldElsewhere ||
            patience.hasExpired())
            return false;
        // The other start is between its claim and its listening: a moment.
        QThread::msleep(20);
    }
}

} // namespace quillane
