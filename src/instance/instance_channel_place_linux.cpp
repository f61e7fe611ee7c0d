/*
 * Chooses the path of a Unix socket and accepts it only when its folder is the current user's own
 * with mode 0700. The two socket name functions pass the user's runtime folder and /tmp to
 * instance_socket_path, which settles on one path, makes the fallback folder if it needs it, and
 * has the result checked. Inside, a problem travels as text and an empty string means there is
 * none; callers outside get an empty path after the reason has been logged. No result is kept, so
 * each call looks at the file system again.
 */
#include "instance/instance_channel_place_linux.h"

#include "core/logger.h"
#include "core/settings/runtime_dirs.h"
#include "instance/instance_channel.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillane {

// The byte left over is for the terminating NUL, so a path of 107 bytes fits and one of 108 does
// not.
static_assert(MAX_SOCKET_PATH == sizeof(sockaddr_un::sun_path) - 1);

namespace {

// Reads errno, so call it before anything else can change that.
QString os_error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString folder_problem(const QByteArray& folder) {
    struct stat found;
    // lstat looks at the name itself; stat would follow a link and the next test could never
    // match.
    if (::lstat(folder.constData(), &found) != 0)
        return QStringLiteral("it cannot be looked at (%1)").arg(os_error());
    if (S_ISLNK(found.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(found.st_mode))
        return QStringLiteral("it is not a folder");
    if (found.st_uid != ::getuid())
        return QStringLiteral("it belongs to user %1").arg(found.st_uid);
    // The mask keeps the setuid, setgid and sticky bits, so 02700 is refused as well as 0755.
    if ((found.st_mode & 07777) != S_IRWXU)
        return QStringLiteral("its mode is %1, not 0700")
            .arg(found.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// Made if missing. False, said, when it cannot be.
bool make_private_folder(const QByteArray& folder) {
    struct stat found;
    // An older Quillane kept its socket itself under this name.
    if (::lstat(folder.constData(), &found) == 0 && S_ISSOCK(found.st_mode) &&
        found.st_uid == ::getuid())
        ::unlink(folder.constData());
    if (::mkdir(folder.constData(), S_IRWXU) == 0) {
        ::chmod(folder.constData(), S_IRWXU); // whatever the umask took away
    } else if (errno != EEXIST) {
        refuse_channel(QStringLiteral("Quillane cannot make the folder %1 for its instance socket "
                                      "(%2); this start runs on its own")
                           .arg(QFile::decodeName(folder), os_error()));
        return false;
    }
    // Also reached when the name already existed, whatever it is: its owner and mode are left as
    // they are for socket_place_problem to judge.
    return true;
}

} // namespace

QString socket_place_problem(const QByteArray& socket_path) {
    if (socket_path.size() > MAX_SOCKET_PATH)
        return QStringLiteral("the path is longer than a socket address holds");
    const qsizetype slash = socket_path.lastIndexOf('/');
    if (slash < 0)
        return QStringLiteral("the path has no folder");
    // For "/a.socket" the slash is at 0 and left(0) would be empty, so the root is named outright.
    const QString problem = folder_problem(slash == 0 ? QByteArray("/") : socket_path.left(slash));
    return problem.isEmpty() ? problem : QStringLiteral("its folder: ") + problem;
}

QString instance_socket_path(const QString& runtime_dir, const QString& temp_dir,
                             const QString& name) {
    QString path;
    if (!runtime_dir.isEmpty() && QDir::isAbsolutePath(runtime_dir) && QDir(runtime_dir).exists())
        path = QDir::cleanPath(runtime_dir) + QLatin1Char('/') + name;
    // A runtime folder deep enough leaves no room for the name: the temporary folder's then.
    if (path.isEmpty() || QFile::encodeName(path).size() > MAX_SOCKET_PATH) {
        const QString folder =
            QDir::cleanPath(temp_dir) + QStringLiteral("/quillane-%1").arg(::getuid());
        path = folder + QLatin1Char('/') + name;
        // A path too long even here makes no folder; the check below reports its length.
        if (QFile::encodeName(path).size() <= MAX_SOCKET_PATH &&
            !make_private_folder(QFile::encodeName(folder)))
            return {};
    }
    // A runtime folder that fails here is refused outright, without a second try under temp_dir.
    const QString problem = socket_place_problem(QFile::encodeName(path));
    if (!problem.isEmpty()) {
        refuse_channel(QStringLiteral("Quillane does not use the instance socket %1: %2; this "
                                      "start runs on its own")
                           .arg(path, problem));
        return {};
    }
    return path;
}

QString user_runtime_folder() {
    const QByteArray folder = "/run/user/" + QByteArray::number(::getuid());
    struct stat found;
    // The mode is not looked at here; socket_place_problem does that later.
    if (::lstat(folder.constData(), &found) != 0 || !S_ISDIR(found.st_mode) ||
        found.st_uid != ::getuid())
        return {};
    return QFile::decodeName(folder);
}

static QString channel_socket_name(ChannelKind kind) {
    // Found from the user and the settings folder alone: a cron job, a systemd unit, ssh or
    // sudo -u reach the same socket as the desktop session, whatever their environment holds.
    return instance_socket_path(user_runtime_folder(), QStringLiteral("/tmp"),
                                channel_socket_file_name(CONFIG_DIR(), kind));
}

QString instance_socket_name() {
    return channel_socket_name(ChannelKind::Window);
}

QString queue_socket_name() {
    return channel_socket_name(ChannelKind::QueueOwner);
}

void refuse_channel(const QString& why) {
    LOG().warning(why, LogSource::FE);
    // Passed through "%s" so that a percent sign in a path is printed as it is.
    std::fprintf(stderr, "%s\n", qPrintable(why));
}

} // namespace quillane
