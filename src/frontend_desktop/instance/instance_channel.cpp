// Where the socket is off Linux, where Qt's local sockets place and guard it.
#include "frontend_desktop/instance/instance_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quillane {

QString instance_socket_name() {
#ifdef Q_OS_UNIX
    const QString runtime_dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime_dir.isEmpty() && QDir(runtime_dir).exists())
        return QDir(runtime_dir).filePath(QStringLiteral("quillane.socket"));
    return QStringLiteral("quillane-%1").arg(getuid());
#else
    return QStringLiteral("quillane-%1").arg(qEnvironmentVariable("USERNAME"));
#endif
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
