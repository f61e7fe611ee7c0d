// Where the socket is off Linux, where Qt's local sockets place and guard it.
#include "instance/instance_channel.h"

#include <QDir>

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

} // namespace quillane
