// Where the socket is off Linux, where Qt's local sockets place and guard it.
#include "instance/instance_channel.h"

#include "core/settings/runtime_dirs.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quillane {

namespace {
QString user_part() {
#ifdef Q_OS_UNIX
    return QString::number(getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
} // namespace

QString instance_socket_name() {
    return QStringLiteral("%1-%2").arg(user_part(),
                                       channel_socket_file_name(CONFIG_DIR(), ChannelKind::Window));
}

QString queue_socket_name() {
    return QStringLiteral("%1-%2").arg(
        user_part(), channel_socket_file_name(CONFIG_DIR(), ChannelKind::QueueOwner));
}

} // namespace quillane
