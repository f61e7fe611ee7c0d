#pragma once

#include "core/commands/command_output.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace quillane {

// The messages of a reply to a quillane-cli request, each one JSON object:
//   {"out": TEXT} / {"err": TEXT}   a line for standard output / error; with "more": true the
//                                    line goes on in the next message (long lines are cut up to
//                                    stay within a message's bounds)
//   {"job_started": {"id", "number", "count", "name"}}, {"job_progress": {"id", "percent",
//   "stage"}}, {"job_ended": ID}     a run's progress, shown as the caller shows its own
//   {"exit": STATUS}                 the last: the command's exit status
// and what the caller may send after its request: {"stop": true} (Ctrl+C on a followed run).
// A request is one object with "version" (QUEUE_PROTOCOL_VERSION) and "request".
inline constexpr int QUEUE_PROTOCOL_VERSION = 1;

QByteArray request_message(const QByteArray& request_json);
// The request's JSON of a request message; absent for another version or no request at all.
std::optional<QByteArray> request_of(const QByteArray& message);
QByteArray stop_message();
bool is_stop_message(const QByteArray& message);
QByteArray exit_message(int status);

// The messages for an output line (several when it is long).
QList<QByteArray> line_messages(bool error_side, const QString& line);

// Encodes what a command writes into reply messages handed to `send`.
class MessageOutput : public CommandOutput {
public:
    explicit MessageOutput(std::function<void(const QByteArray&)> send) : _send(std::move(send)) {}
    void out(const QString& line) override;
    void err(const QString& line) override;
    void job_started(const QUuid& id, int number, int count, const QString& name) override;
    void job_progress(const QUuid& id, double percent, const QString& stage) override;
    void job_ended(const QUuid& id) override;

private:
    std::function<void(const QByteArray&)> _send;
};

// The caller's side: replays reply messages on its own output. Its exit_status() is the
// reply's, once the "exit" message came.
class ReplyPlayer {
public:
    explicit ReplyPlayer(CommandOutput& output) : _output(output) {}
    void take(const QByteArray& message);
    std::optional<int> exit_status() const { return _exit; }

private:
    CommandOutput& _output;
    QString _out_part;
    QString _err_part;
    std::optional<int> _exit;
};

} // namespace quillane
