#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillane {

// A second start with files hands them to the running window instead of opening another one.
// The running instance listens on a local socket of the user's own; the second start sends its
// files there and waits for the answer that they were taken. On Linux the socket is a plain
// Unix-domain socket handled here (Qt's local sockets would load its network module, and with
// it Kerberos and proxy libraries, into every start); elsewhere Qt's local sockets carry the
// same message.

// The socket: in the user's runtime folder where there is one, else named after the user.
QString instance_socket_name();

// True when a running instance took the files; false when none listens or it did not answer in
// time (the caller then starts as usual).
bool hand_over_to_running_instance(const QString& socket_name, const QStringList& files,
                                   int timeout_ms = 3000);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // False when another instance already listens there. A socket left behind by an instance
    // that ended without closing it is replaced.
    bool listen(const QString& socket_name);

signals:
    void files_received(const QStringList& files);

private:
    struct Listener;
    std::unique_ptr<Listener> _listener;
};

} // namespace quillane
