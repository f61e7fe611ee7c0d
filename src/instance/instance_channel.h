#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillane {

class QueueReply;

// A second start does not open another window: it hands its files to the running one, or with
// none asks it to come forward. The running instance listens on a local socket of the user's
// own; the second start sends there and waits for the answer that it was heard. On Linux the
// socket is a plain Unix-domain socket handled here (Qt's local sockets would load its network
// module, and with it Kerberos and proxy libraries, into every start), in a folder only the user
// can enter, and each side makes sure the other is the same user; elsewhere Qt's local sockets
// carry the same messages.

// Two sockets per settings folder (and so per queue file): the window's, where a second start
// hands over its files and quillane-cli its commands; and the one where a quillane-cli run that
// owns the queue takes the commands of others.
enum class ChannelKind { Window, QueueOwner };

// The socket's file name: the kind and a digest of the settings folder, so that a portable copy
// with its own settings and queue has its own window.
QString channel_socket_file_name(const QString& config_dir, ChannelKind kind);

// The socket: in the user's runtime folder (/run/user/UID) where it is the user's own, else in a
// folder (Linux) or under a name (elsewhere) of the user's own in the temporary folder; never
// taken from the environment, which differs between a desktop session and a cron job. Empty,
// said in the log and on standard error, when no safe place is found: the start then goes on
// alone.
QString instance_socket_name();
QString queue_socket_name();

// True when a running instance took the files (for none: heard the request to come forward);
// false when none listens, it is not the user's own, or it did not answer in time (the caller
// then starts as usual).
bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms = 3000);

class InstanceServer;

// A start's choice: true when a running instance took the files (the start ends); false when
// `server` claimed the socket for this start, or no instance could be reached (the start goes
// on). While another start holds the claim but does not listen yet, it is asked again, for up
// to patience_ms in all.
bool hand_over_or_claim(InstanceServer& server, const QString& socket_name,
                        const QStringList& files, int patience_ms = 5000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Makes this start the one that will listen there, before its window is built, so that of
    // two starts at the same moment one listens and the other hands over to it. HeldElsewhere
    // while another instance listens or is about to; Unavailable when the place is not safe.
    // (Off Linux every start may try to listen: Taken.)
    enum class Claim { Taken, HeldElsewhere, Unavailable };
    Claim claim(const QString& socket_name);
    // Claims the name if need be, then listens. False when another instance already listens
    // there or holds the claim. A socket left behind by an instance that ended without closing
    // it is replaced.
    bool listen(const QString& socket_name);

signals:
    // Empty when a second start without files asks the window to come forward.
    void files_received(const QStringList& files);
    // quillane-cli asks the queue's owner to run a command (see queue_channel.h). The reply is
    // the server's child; the receiver closes it when done and may delete it then. With nobody
    // connected, the request is answered with nothing and closed.
    void queue_request_received(const QByteArray& json, QueueReply* reply);

private:
    struct Listener;
    std::unique_ptr<Listener> _listener;
};

} // namespace quillane
