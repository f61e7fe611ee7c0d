#pragma once

#include <QByteArray>
#include <QString>

namespace quillane {

// Where the instance socket may live on Linux. The socket carries the user's file names and its
// answer decides whether a start opens a window, so only a folder that the user alone can enter
// may hold it: a socket another user placed first would take the names and answer for us.

// The longest path a Unix-domain socket address holds.
inline constexpr qsizetype MAX_SOCKET_PATH = 107;

// The socket `name` in `runtime_dir` when that is set, absolute and a folder, and the path fits;
// else in the folder quillane-UID under `temp_dir`, made here. Empty, said as refuse_channel
// says, when the folder is not the user's own or the path does not fit even there.
QString instance_socket_path(const QString& runtime_dir, const QString& temp_dir,
                             const QString& name);

// The user's runtime folder, /run/user/UID, when it exists and is the user's; else empty.
QString user_runtime_folder();

// Why `socket_path` may not be used: too long for a socket address, or its folder is a link, not
// a folder, another user's, or open to others (a mode other than 0700). Empty when it may.
QString socket_place_problem(const QByteArray& socket_path);

// Says in the log and on standard error that the channel is not used and why; the start goes on
// alone.
void refuse_channel(const QString& why);

} // namespace quillane
