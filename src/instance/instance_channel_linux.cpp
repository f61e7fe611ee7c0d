#include "instance/instance_channel.h"

#include "instance/instance_channel_place_linux.h"
#include "instance/instance_message.h"
#include "instance/queue_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <memory>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace quillane {

namespace {

// A descriptor (a socket, the lock file) closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    int fd() const { return _fd; }
    int release() { return std::exchange(_fd, -1); }
    void reset(int fd = -1) {
        if (_fd >= 0)
            ::close(_fd);
        _fd = fd;
    }

private:
    int _fd;
};

// A name without a folder lives in the temporary folder, where Qt's local sockets put it too.
QByteArray socket_path(const QString& socket_name) {
    const QString path = QDir::isAbsolutePath(socket_name)
                             ? socket_name
                             : QDir(QDir::tempPath()).filePath(socket_name);
    return QFile::encodeName(path);
}

bool fill_address(const QByteArray& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

int new_socket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits until fd is ready for `events`; false at the deadline.
bool wait_for(int fd, short events, const QDeadlineTimer& deadline) {
    while (true) {
        pollfd ready{fd, events, 0};
        const int n = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Says why the socket at `path` is not used, when it may not be.
bool place_is_private(const QByteArray& path) {
    const QString problem = socket_place_problem(path);
    if (problem.isEmpty())
        return true;
    refuse_channel(QStringLiteral("Quillane does not use the instance socket %1: %2; this start "
                                  "runs on its own")
                       .arg(QFile::decodeName(path), problem));
    return false;
}

// The user at the other end of a connected socket: for a connection made, whoever listened.
std::optional<uid_t> peer_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

QString user_text(std::optional<uid_t> user) {
    return user ? QString::number(*user) : QStringLiteral("unknown");
}

// A connected socket, or none when nobody listens there or the deadline passes first.
int connect_to(const QByteArray& path, const QDeadlineTimer& deadline) {
    sockaddr_un address;
    if (!fill_address(path, address))
        return -1;
    const int fd = new_socket();
    if (fd < 0)
        return -1;
    // A local connect is made at once or refused; EAGAIN means the listener's queue is full,
    // and the socket stays unconnected until it is asked again.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || deadline.hasExpired()) {
            ::close(fd);
            return -1;
        }
        ::poll(nullptr, 0, 10);
    }
    return fd;
}

bool send_all(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline) {
    while (!bytes.isEmpty()) {
        const ssize_t sent = ::send(fd, bytes.data(), std::size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.sliced(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN) {
            if (!wait_for(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool someone_listens(const QByteArray& path) {
    Descriptor probe(connect_to(path, QDeadlineTimer(500)));
    return probe.fd() >= 0;
}

// The owner's side of a quillane-cli request on one connection. Writes come from whichever
// thread the owner serves it on; one at a time, each message whole.
class SocketQueueReply : public QueueReply {
public:
    SocketQueueReply(std::shared_ptr<Descriptor> socket, QObject* parent)
        : _socket(std::move(socket)) {
        setParent(parent);
    }

    bool send(const QByteArray& json) override {
        const QByteArray message = queue_message(json);
        std::lock_guard lock(_mutex);
        if (_closed || message.isEmpty())
            return false;
        // A caller that reads nothing for this long is treated as gone: the owner must not
        // hang on it.
        if (!send_all(_socket->fd(), message, QDeadlineTimer(10000)))
            _close_locked();
        return !_closed;
    }

    void close() override {
        std::lock_guard lock(_mutex);
        _close_locked();
    }

    void other_side_gone() {
        close();
        emit gone();
    }

private:
    void _close_locked() {
        if (std::exchange(_closed, true))
            return;
        ::shutdown(_socket->fd(), SHUT_RDWR);
    }

    std::shared_ptr<Descriptor> _socket;
    std::mutex _mutex;
    bool _closed = false;
};

// One second start's (or quillane-cli's) connection: reads its messages, answers each once it
// is whole, and goes when the other side closes or sends what is no message.
class Connection : public QObject {
public:
    Connection(int fd, InstanceServer* server)
        : QObject(server), _socket(std::make_shared<Descriptor>(fd)), _server(server),
          _notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        connect(_notifier, &QSocketNotifier::activated, this, &Connection::_read);
    }
    ~Connection() override { delete _notifier; } // before its socket is closed

private:
    void _read() {
        char chunk[4096];
        while (true) {
            const ssize_t n = ::recv(_socket->fd(), chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0 || !_take(QByteArrayView(chunk, n))) {
                _end(); // closed, broken, or no message
                return;
            }
        }
    }

    bool _take(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            if (_reader.between_messages() && bytes.front() == HAND_OVER_CONFIRMED) {
                bytes = bytes.sliced(1);
                _open_taken();
                continue;
            }
            switch (_reader.take(bytes)) {
            case MessageReader::Read::Incomplete:
                break;
            case MessageReader::Read::Broken:
                return false;
            case MessageReader::Read::Complete:
                if (_reader.kind() == MessageReader::Kind::Queue) {
                    _take_queue_message(_reader.queue_json());
                    break;
                }
                send_all(_socket->fd(), QByteArrayView(&FILES_TAKEN, 1), QDeadlineTimer(1000));
                // Held until the sender confirms; dropped with the connection otherwise.
                _taken.append(_reader.files());
                break;
            }
        }
        return true;
    }

    void _open_taken() {
        for (const QStringList& files : std::exchange(_taken, {})) {
            // From the event loop: a receiver that opens a dialog does not run inside this read.
            QMetaObject::invokeMethod(
                _server, [server = _server, files] { emit server->files_received(files); },
                Qt::QueuedConnection);
        }
    }

    // The first queue message is a request; what follows belongs to its reply.
    void _take_queue_message(const QByteArray& json) {
        if (_reply) {
            QMetaObject::invokeMethod(
                _reply, [reply = _reply, json] { emit reply->message_received(json); },
                Qt::QueuedConnection); // dropped with the reply if it goes first
            return;
        }
        _reply = new SocketQueueReply(_socket, _server);
        QMetaObject::invokeMethod(
            _server,
            [server = _server, reply = _reply, json] {
                if (reply)
                    emit server->queue_request_received(json, reply);
            },
            Qt::QueuedConnection);
    }

    void _end() {
        _notifier->setEnabled(false);
        if (_reply)
            QMetaObject::invokeMethod(
                _reply, [reply = _reply] { reply->other_side_gone(); }, Qt::QueuedConnection);
        _reply = nullptr;
        deleteLater();
    }

    std::shared_ptr<Descriptor> _socket;
    InstanceServer* _server;
    QSocketNotifier* _notifier;
    MessageReader _reader;
    // Messages answered, waiting for the sender's confirmation.
    QList<QStringList> _taken;
    // The reply to the connection's queue request, once one came; the server's child.
    QPointer<SocketQueueReply> _reply;
};

} // namespace

struct InstanceServer::Listener {
    // Locked from the claim on, for the instance's life; let go of after the name is.
    Descriptor lock;
    QByteArray path;
    // Set once listening.
    Descriptor socket;
    ino_t inode = 0;
    QSocketNotifier* notifier = nullptr;

    Listener(int lock_fd, QByteArray socket_path) : lock(lock_fd), path(std::move(socket_path)) {}
    ~Listener() {
        delete notifier; // before its socket is closed
        // The name goes with the instance, unless another one has taken it since.
        struct stat now;
        if (inode != 0 && ::stat(path.constData(), &now) == 0 && now.st_ino == inode)
            ::unlink(path.constData());
    }
};

bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    const QByteArray path = socket_path(socket_name);
    if (!place_is_private(path))
        return false;
    Descriptor socket(connect_to(path, deadline));
    if (socket.fd() < 0)
        return false;
    // Whoever listens learns the names; only the user's own instance may.
    const std::optional<uid_t> listener = peer_user(socket.fd());
    if (listener != ::getuid()) {
        refuse_channel(QStringLiteral("Quillane does not hand over to the instance socket %1: user "
                                      "%2 listens there; this start runs on its own")
                           .arg(QFile::decodeName(path), user_text(listener)));
        return false;
    }
    const QList<QByteArray> messages = files_messages(files);
    if (!send_all(socket.fd(), messages.join(), deadline))
        return false;
    for (qsizetype answers = 0; answers < messages.size();) {
        char answer = 0;
        const ssize_t n = ::recv(socket.fd(), &answer, 1, 0);
        if (n == 1 && answer == FILES_TAKEN)
            ++answers;
        else if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        else if (errno == EAGAIN && !wait_for(socket.fd(), POLLIN, deadline))
            return false;
    }
    // Confirmed only while this start still waits: past its time it opens its own window, and
    // the running one, unconfirmed, drops what it took.
    return !deadline.hasExpired() &&
           send_all(socket.fd(), QByteArrayView(&HAND_OVER_CONFIRMED, 1), deadline);
}

bool call_queue_owner(const QString& socket_path, const QByteArray& request_json,
                      const std::function<void(const QByteArray&)>& on_message, int wake_fd,
                      const std::function<QByteArray()>& wake) {
    const QByteArray path = QFile::encodeName(socket_path);
    if (!place_is_private(path))
        return false;
    Descriptor socket(connect_to(path, QDeadlineTimer(3000)));
    if (socket.fd() < 0)
        return false;
    const std::optional<uid_t> listener = peer_user(socket.fd());
    if (listener != ::getuid()) {
        refuse_channel(QStringLiteral("quillane-cli does not send its command to the socket %1: "
                                      "user %2 listens there")
                           .arg(socket_path, user_text(listener)));
        return false;
    }
    const QByteArray request = queue_message(request_json);
    if (request.isEmpty() || !send_all(socket.fd(), request, QDeadlineTimer(10000)))
        return false;
    MessageReader reader;
    char chunk[65536];
    while (true) {
        pollfd ready[2] = {{socket.fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // Woken now and then: a runtime that delivers signals only when the thread calls into it
        // (the thread sanitizer's) gets its chance.
        const int n = ::poll(ready, wake_fd >= 0 ? 2 : 1, 200);
        if (n < 0 && errno != EINTR)
            return true;
        if (wake_fd >= 0 && (ready[1].revents & POLLIN) && wake) {
            const QByteArray said = wake();
            if (!said.isEmpty())
                send_all(socket.fd(), queue_message(said), QDeadlineTimer(1000));
        }
        if (n <= 0 || !(ready[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::recv(socket.fd(), chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return true; // the reply's end
        QByteArrayView bytes(chunk, got);
        while (!bytes.isEmpty()) {
            const MessageReader::Read read = reader.take(bytes);
            if (read == MessageReader::Read::Broken)
                return true;
            if (read == MessageReader::Read::Complete &&
                reader.kind() == MessageReader::Kind::Queue)
                on_message(reader.queue_json());
        }
    }
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() = default;

InstanceServer::Claim InstanceServer::claim(const QString& socket_name) {
    if (_listener)
        return Claim::Taken;
    const QByteArray path = socket_path(socket_name);
    if (!place_is_private(path))
        return Claim::Unavailable;
    // One start at a time decides: the lock is held for the instance's life, so a start that
    // cannot take it knows another instance listens or is about to, and never moves its socket
    // over that one's between a check and the rename. A killed instance's lock goes with it.
    Descriptor lock(::open(QByteArray(path + ".lock").constData(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (lock.fd() < 0)
        return Claim::Unavailable;
    if (::flock(lock.fd(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Claim::HeldElsewhere : Claim::Unavailable;
    _listener = std::make_unique<Listener>(lock.release(), path);
    return Claim::Taken;
}

bool InstanceServer::listen(const QString& socket_name) {
    if (claim(socket_name) != Claim::Taken || _listener->socket.fd() >= 0 ||
        someone_listens(_listener->path))
        return false;
    const QByteArray path = _listener->path;
    // Bound under a name of its own, made the user's only, then moved into place: the public
    // name only ever names a socket that is private and listening, and an instance that was
    // killed leaves a file that is replaced. The bound name is no longer than the public one, so
    // it fits an address whenever that does.
    const QByteArray bound_path =
        path.left(path.lastIndexOf('/') + 1) + ".q" + QByteArray::number(::getpid());
    sockaddr_un address;
    if (!fill_address(bound_path, address))
        return false;
    const int fd = new_socket();
    if (fd < 0)
        return false;
    Descriptor socket(fd);
    ::unlink(bound_path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    struct stat bound;
    if (::chmod(bound_path.constData(), S_IRUSR | S_IWUSR) != 0 ||
        ::stat(bound_path.constData(), &bound) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(bound_path.constData(), path.constData()) != 0) {
        ::unlink(bound_path.constData());
        return false;
    }
    _listener->socket.reset(socket.release());
    _listener->inode = bound.st_ino;
    _listener->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(_listener->notifier, &QSocketNotifier::activated, this, [this] {
        while (true) {
            const int connection =
                ::accept4(_listener->socket.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            const std::optional<uid_t> peer = peer_user(connection);
            if (peer != ::getuid()) {
                refuse_channel(QStringLiteral("Quillane refused a connection from user %1 to its "
                                              "instance socket")
                                   .arg(user_text(peer)));
                ::close(connection);
                continue;
            }
            new Connection(connection, this);
        }
    });
    return true;
}

} // namespace quillane
