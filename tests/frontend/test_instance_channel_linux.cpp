// The Linux channel's own guards: its socket lives only in a folder the user alone can enter,
// appears there only once it is private and listening, and each end makes sure the other is
// the same user.
#include "instance/instance_channel.h"
#include "instance/instance_channel_place_linux.h"
#include "instance/instance_message.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillane;

namespace {

// Used as both user and group id wherever a folder, a listener or a connection must belong to
// somebody else. Giving anything to it needs root, so those rows and tests skip for an ordinary
// user.
constexpr uid_t NOBODY = 65534;

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// mkdir takes the umask away from the mode, so chmod sets it again exactly: 01777 under a umask of
// 022 would otherwise end as 01755. Fails if the folder is already there.
bool make_folder(const QString& path, mode_t mode) {
    return ::mkdir(encoded(path).constData(), mode) == 0 &&
           ::chmod(encoded(path).constData(), mode) == 0;
}

// A folder whose own path, with the socket's name in it, is `length` bytes long.
QString folder_for_socket_path_of(const QString& base, qsizetype length) {
    // sizeof counts the closing NUL of the literal, 17 for 16 characters, and that one extra pays
    // for the slash before the padding. With a base of 20 and a length of 107 the padding is 70:
    // 20 + 1 + 70 + 16 = 107. The cast keeps the sum signed, so a base that is too long gives a
    // negative padding and an empty path instead of wrapping round.
    const qsizetype pad = length - base.size() - qsizetype(sizeof "/quillane.socket");
    return pad > 0 ? base + QLatin1Char('/') + QString(pad, QLatin1Char('d')) : QString();
}

// Closing the descriptor does not remove the name, so what stays at the path is a socket file that
// nobody listens on.
bool bind_socket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most 107 of the 108 bytes are copied, so the zeroed last byte always ends the path.
    std::strncpy(address.sun_path, encoded(path).constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Runs `body` in a child process as the user nobody; its exit code is body's.
pid_t as_nobody(const std::function<int()>& before, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child leaves by _exit, so it never returns into the test function and runs none of the
    // exit handlers it inherited from the test program.
    if (pid == 0) {
        // This part still runs with the rights of the test's own user and can do what nobody could
        // not, such as binding in a private folder. A result other than 0 skips the body and
        // becomes the exit code.
        int code = before();
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. Code 90 tells a failed switch apart from the codes of the bodies.
        if (code == 0)
            code = ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0 ? body() : 90;
        ::_exit(code);
    }
    return pid;
}

// Waits for the child without blocking: qWait runs the event loop between looks, so a server
// living in this process can still serve the child. A child that overstays is killed and reaped,
// and gives -1, as does one ended by a signal.
int exit_code(pid_t pid, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QTest::qWait(10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A peer that has closed counts as readable too, since poll then reports the descriptor as ready;
// the recv that follows tells data from the end. A timeout of 0 only looks.
bool wait_readable(int fd, int timeout_ms) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, timeout_ms) == 1;
}

} // namespace

class TestInstanceChannelLinux : public QObject {
    Q_OBJECT
private slots:
    void socket_place_data() {
        // Holds a word for the set-up that socket_place makes, not a path, as the folders exist
        // only once the test has its own temporary directory. The words that concern only the
        // temporary folder leave the runtime folder empty, so that the search gets that far.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("expected"); // "runtime", "temp" or "none"
        QTest::newRow("in the runtime folder") << "private"
                                               << "runtime";
        QTest::newRow("no runtime folder") << ""
                                           << "temp";
        QTest::newRow("a runtime folder that is not there") << "missing"
                                                            << "temp";
        QTest::newRow("a relative runtime folder") << "relative"
                                                   << "temp";
        QTest::newRow("a runtime folder with just room for the socket") << "fits"
                                                                        << "runtime";
        QTest::newRow("a runtime folder too deep for the socket") << "too deep"
                                                                  << "temp";
        // A runtime folder that is there but open to others ends the search with no place at all,
        // unlike a missing or too deep one, which falls back to the temporary folder.
        QTest::newRow("a runtime folder open to others") << "open"
                                                         << "none";
        // The one obstacle in the temporary folder that has to give way: the test later checks
        // that a real folder of mode 0700 stands where the socket was. Another user's folder, a
        // link or an open folder gives no place instead.
        QTest::newRow("a socket of an older Quillane in the folder's place") << "old socket"
                                                                             << "temp";
        QTest::newRow("the temporary folder's one another user's") << "nobody's"
                                                                   << "none";
        QTest::newRow("the temporary folder's one a link") << "link"
                                                           << "none";
        QTest::newRow("the temporary folder's one open to others") << "temp open"
                                                                   << "none";
        QTest::newRow("both too deep") << "both too deep"
                                       << "none";
    }

    // Where the socket goes, and that it works there: a folder of the user's own, or none.
    void socket_place() {
        QFETCH(QString, runtime);
        QFETCH(QString, expected);
        if (runtime == "nobody's" && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir tmp;
        QString temp = tmp.filePath("tmp");
        // Sticky and open to all, as a system's shared temporary folder is, so the folder made
        // inside it has to protect itself.
        QVERIFY(make_folder(temp, 01777));
        // The name expected for the user's folder in the temporary one, worked out here as well so
        // that a row can put something in its way before the call.
        const QString own = temp + QStringLiteral("/quillane-%1").arg(::getuid());
        QString runtime_dir;
        if (runtime == "private" || runtime == "open") {
            runtime_dir = tmp.filePath("run");
            QVERIFY(make_folder(runtime_dir, runtime == "open" ? 0755 : 0700));
        } else if (runtime == "missing") {
            runtime_dir = tmp.filePath("missing");
        } else if (runtime == "relative") {
            runtime_dir = "run";
        } else if (runtime == "fits" || runtime == "too deep") {
            // A socket address holds 108 bytes with the closing NUL, so 107 is the longest path
            // that fits and 108 is the first that does not.
            runtime_dir = folder_for_socket_path_of(tmp.path(), runtime == "fits" ? 107 : 108);
            QVERIFY(make_folder(runtime_dir, 0700));
        } else if (runtime == "old socket") {
            QVERIFY(bind_socket(own));
        } else if (runtime == "nobody's" || runtime == "temp open") {
            QVERIFY(make_folder(own, runtime == "temp open" ? 0777 : 0700));
            if (runtime == "nobody's")
                QCOMPARE(::chown(encoded(own).constData(), NOBODY, NOBODY), 0);
        } else if (runtime == "link") {
            QVERIFY(make_folder(tmp.filePath("elsewhere"), 0700));
            QVERIFY(QFile::link(tmp.filePath("elsewhere"), own));
        } else if (runtime == "both too deep") {
            runtime_dir = folder_for_socket_path_of(tmp.path(), 108);
            QVERIFY(make_folder(runtime_dir, 0700));
            // The temporary folder is over the limit even before the per-user folder name is added
            // to it. The variable own still points below the first one, which does no harm as this
            // row returns before own is used.
            temp = folder_for_socket_path_of(tmp.path(), 120);
            QVERIFY(make_folder(temp, 01777));
        }

        const mode_t umask_before = ::umask(0); // the folder made is private all the same
        // The umask belongs to the whole process, so it is put back right after the call, before a
        // failing check can leave the test.
        const QString path = instance_socket_path(runtime_dir, temp);
        ::umask(umask_before);
        if (expected == "none") {
            QCOMPARE(path, QString());
            return;
        }
        const QString folder = expected == "runtime" ? runtime_dir : own;
        QCOMPARE(path, folder + "/quillane.socket");
        QVERIFY(encoded(path).size() <= 107);
        struct stat made;
        // lstat does not follow a link, so a link to a private folder would show up as a link and
        // fail the next check.
        QCOMPARE(::lstat(encoded(folder).constData(), &made), 0);
        QVERIFY(S_ISDIR(made.st_mode));
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode
        // must be exactly 0700.
        QCOMPARE(made.st_mode & 07777, 0700u);
        InstanceServer running;
        QVERIFY(running.listen(path));
        QSignalSpy received(&running, &InstanceServer::files_received);
        // The hand-over runs on a thread of its own so that this one is free to run events for the
        // server, which QTRY_COMPARE does while it waits. Its result is fetched only after the
        // files have arrived.
        auto handed = std::async(std::launch::async,
                                 [&] { return hand_over_to_running_instance(path, {"/m/a.srt"}); });
        QTRY_COMPARE(received.size(), 1);
        QVERIFY(handed.get());
    }

    void no_hand_over_once_the_folder_is_not_private_data() {
        // Either an octal mode for the folder, written as text, or a word for a change that chmod
        // cannot make.
        QTest::addColumn<QString>("change");
        QTest::newRow("open to the group") << "0750";
        QTest::newRow("open to all") << "0755";
        QTest::newRow("others may pass through") << "0711";
        QTest::newRow("reached through a link") << "link";
        QTest::newRow("given to another user") << "nobody";
    }

    // A socket in a folder others can reach may not be the running window's: neither end uses
    // it, and the start goes on alone.
    void no_hand_over_once_the_folder_is_not_private() {
        QFETCH(QString, change);
        if (change == "nobody" && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("run");
        QVERIFY(make_folder(folder, 0700));
        InstanceServer running;
        // Listening starts while the folder is still private, so a refusal further down can come
        // only from the change made after it.
        QVERIFY(running.listen(folder + "/quillane.socket"));
        QSignalSpy received(&running, &InstanceServer::files_received);

        QString used = folder;
        if (change == "link") {
            // The folder itself stays private and the user's own; only the path used to reach it
            // differs.
            used = tmp.filePath("link");
            QVERIFY(QFile::link(folder, used));
        } else if (change == "nobody") {
            QCOMPARE(::chown(encoded(folder).constData(), NOBODY, NOBODY), 0);
        } else {
            // Base 8 matters: "0750" has to become 488, which is the mode 0750, and not the
            // decimal 750.
            QCOMPARE(::chmod(encoded(folder).constData(), change.toUInt(nullptr, 8)), 0);
        }
        const QString socket = used + "/quillane.socket";
        auto handed = std::async(std::launch::async, [&] {
            return hand_over_to_running_instance(socket, {"/home/me/a.mp4"}, 2000);
        });
        // Waiting with a zero timeout only looks, and QTRY_VERIFY runs the event loop between
        // looks. Calling get() straight away would stop the server's events, and the refusal might
        // then come from its silence alone.
        QTRY_VERIFY(handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(!handed.get());
        InstanceServer second;
        QVERIFY(!second.listen(socket));
        // Gives a message that had slipped through time to reach the spy, as a count of 0 taken at
        // once would prove little.
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        ::chmod(encoded(folder).constData(), 0700);
    }

    // Another user's listener in the place of the running window learns no file name and
    // cannot answer for it.
    void no_hand_over_to_another_users_listener() {
        if (::getuid() != 0)
            QSKIP("a listener of another user needs root");
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        // The child says on the first pipe that it is listening, and the parent says on the second
        // that it may stop. Both must exist before the fork for the two processes to share them.
        int ready[2], done[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(done), 0);
        // Set by the first callback and used by the second, both in the child; the parent's copy
        // stays -1.
        int fd = -1;
        // Bound as root in the private folder, listening as nobody: the listener is nobody's.
        // It listens until told, and says whether it learnt anything.
        const pid_t squatter = as_nobody(
            [&] {
                // Only the folder's owner can create a name in it, so the socket is bound before
                // the child gives up its rights.
                fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, encoded(socket).constData(),
                             sizeof address.sun_path - 1);
                return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0
                                                                                              : 91;
            },
            [&] {
                // The kernel notes a listener's credentials at listen(), and a client that asks
                // about its peer is shown those, so this call has to come after the change of
                // user. The byte is written only once listening has worked, which keeps the parent
                // from connecting too early.
                if (::listen(fd, 4) != 0 || ::write(ready[1], "r", 1) != 1)
                    return 92;
                int learnt = 0;
                // A look at the stop pipe between waits of 20 ms lets the child end soon after it
                // is told.
                while (!wait_readable(done[0], 0)) {
                    if (!wait_readable(fd, 20))
                        continue;
                    const int connection = ::accept(fd, nullptr, nullptr);
                    char got[64];
                    // A connection closed without a word also wakes the wait, but recv then gives
                    // 0 and nothing counts as learnt. Only a real byte does, and it is answered,
                    // so that a client believing any listener would report a hand-over.
                    if (wait_readable(connection, 500) &&
                        ::recv(connection, got, sizeof got, 0) > 0) {
                        learnt = 1;
                        ::send(connection, "1", 1, MSG_NOSIGNAL);
                    }
                    ::close(connection);
                }
                return learnt;
            });
        QVERIFY(squatter > 0);
        QVERIFY(wait_readable(ready[0], 5000));
        // Can be called on this thread, unlike in the other tests, because the listener is a
        // process of its own and needs no event loop here.
        const bool handed = hand_over_to_running_instance(socket, {"/home/me/secret.mp4"}, 2000);
        InstanceServer second;
        const bool listened = second.listen(socket);
        // The child is told to stop, and reaped, before the two results are checked, so a wrong
        // result does not leave it running.
        QCOMPARE(::write(done[1], "d", 1), 1);
        QCOMPARE(exit_code(squatter, 10000), 0);
        for (const int end : {ready[0], ready[1], done[0], done[1]})
            ::close(end);
        QVERIFY(!handed);
        QVERIFY(!listened); // the start goes on alone
    }

    // A connection from another user is closed unheard, even where it could reach the socket.
    void running_window_refuses_another_user() {
        if (::getuid() != 0)
            QSKIP("a connection from another user needs root");
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        // The folder and the socket are opened up on purpose, after listening has begun: file
        // permissions no longer keep the other user out, so only the server's own look at its peer
        // can refuse it.
        QCOMPARE(::chmod(encoded(tmp.path()).constData(), 0711), 0);
        QCOMPARE(::chmod(encoded(socket).constData(), 0666), 0);
        const QByteArray message = files_messages({"/m/planted.mp4"}).first();
        const pid_t other = as_nobody(
            [] { return 0; },
            [&] {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, encoded(socket).constData(),
                             sizeof address.sun_path - 1);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    return 91;
                ::send(fd, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL);
                char answer = 0;
                // A closed connection wakes this wait as well. recv then gives 0, or -1 if the
                // close reset the connection, and both count as unheard with code 0; an answer
                // gives 1, and three seconds of silence give 92.
                if (!wait_readable(fd, 3000))
                    return 92;
                return ::recv(fd, &answer, 1, 0) == 1 ? 1 : 0;
            });
        QVERIFY(other > 0);
        QCOMPARE(exit_code(other, 10000), 0); // closed without an answer
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        ::chmod(encoded(tmp.path()).constData(), 0700);
    }

    // A start that cannot take the listeners' lock (another start holds it, between its check
    // and its rename) neither listens nor puts a socket at the name; once the lock is free it
    // does.
    void only_the_start_holding_the_lock_listens() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        const int other = ::open(encoded(socket + ".lock").constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(other >= 0);
        // A flock belongs to the open file and not to the process, so this descriptor shuts out
        // the servers below just as another start would. LOCK_NB makes the call fail rather than
        // wait.
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        {
            // Destroyed before the lock is let go, so the success at the end is that of the new
            // server alone.
            InstanceServer late;
            QCOMPARE(late.claim(socket), InstanceServer::Claim::HeldElsewhere);
            QVERIFY(!late.listen(socket));
            QVERIFY(!QFile::exists(socket));
        }
        ::close(other);
        InstanceServer running;
        // No claim() comes first here: listen() gets the lock by itself when it is free.
        QVERIFY(running.listen(socket));
        QVERIFY(QFile::exists(socket));
    }

    // Two starts at the same moment: the one that claimed the socket builds its window, the
    // other waits for it to listen and hands its files over instead of opening a second window.
    void the_later_of_two_starts_hands_over_to_the_one_that_claimed() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer first;
        QCOMPARE(first.claim(socket), InstanceServer::Claim::Taken);
        QSignalSpy received(&first, &InstanceServer::files_received);
        // Declared before the future, and so destroyed after it: the future of std::async waits
        // for its thread, which uses this server by reference.
        InstanceServer second;
        auto handed = std::async(std::launch::async, [&second, socket] {
            return hand_over_or_claim(second, socket, {"/m/a.mp4"});
        });
        // Still asking while the first builds its window.
        QCOMPARE(handed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        // The server's own claim does not stand in the way of its listening, and from here on the
        // waiting start can be answered.
        QVERIFY(first.listen(socket));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{"/m/a.mp4"});
        QVERIFY(handed.get());
    }

    // Under any umask the public name appears only as the rename of a socket made private
    // before it moved.
    void public_name_appears_only_by_renaming_a_private_socket() {
        QTemporaryDir tmp;
        const QByteArray folder = encoded(tmp.path());
        // The watch starts before the server does, so no step is missed. Non-blocking, so that a
        // server that made no files fails the check on n instead of hanging the read.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, folder.constData(),
                                    IN_CREATE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO) >= 0);
        // With no umask a new socket would be open to everyone, so its privacy has to come from
        // the server itself.
        const mode_t umask_before = ::umask(0);
        InstanceServer running;
        const bool listening = running.listen(tmp.filePath("quillane.socket"));
        ::umask(umask_before);
        QVERIFY(listening);

        // The events are read in place through a struct pointer, so the bytes need that struct's
        // alignment.
        alignas(inotify_event) char buffer[8192];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        ::close(watch);
        QVERIFY(n > 0);
        QSet<QByteArray> created, made_private;
        // The two halves of a rename share a cookie, which leads from the public name back to the
        // name the socket had before.
        QHash<quint32, QByteArray> moved_from;
        bool moved_into_place = false;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events differ in length: the name follows the struct and is padded with NULs, which
            // len counts. For "quillane.socket", 15 characters and a NUL, the next event starts 16
            // + 16 = 32 bytes on. The name is read up to its first NUL.
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QByteArray name(event->name);
            if (name == "quillane.socket") {
                QCOMPARE(event->mask, quint32(IN_MOVED_TO)); // never made or changed in place
                // The departure is reported before the arrival, so the old name is known by now.
                // An unknown cookie gives an empty name, which is not in the set, and fails.
                QVERIFY(made_private.contains(moved_from.value(event->cookie)));
                moved_into_place = true;
            } else if (event->mask & IN_CREATE) {
                created.insert(name);
            } else if (event->mask & IN_ATTRIB) {
                QVERIFY(created.contains(name));
                // The event tells that attributes changed but not to what; the mode is checked at
                // the end on the public name, as a rename does not alter it.
                made_private.insert(name);
            } else if (event->mask & IN_MOVED_FROM) {
                moved_from.insert(event->cookie, name);
            }
        }
        QVERIFY(moved_into_place);
        struct stat public_socket;
        QCOMPARE(::lstat(encoded(tmp.filePath("quillane.socket")).constData(), &public_socket), 0);
        QCOMPARE(public_socket.st_mode & 07777, 0600u);
    }
};

QTEST_MAIN(TestInstanceChannelLinux)
#include "test_instance_channel_linux.moc"
