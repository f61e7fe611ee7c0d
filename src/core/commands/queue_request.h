#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// The quillane-cli commands that work on the queue.
enum class QueueCommand { Add, Run, List, Retry, Remove, ClearCompleted };

// What add does with a job whose output file already exists.
enum class ExistingOutput { Skip, Overwrite, Fail };

// One quillane-cli command on the queue, as parsed from its arguments: run where it was given,
// or sent to the process that owns the queue and run there.
struct QueueRequest {
    QueueCommand command = QueueCommand::List;
    // add: the videos and folders (as given); retry, remove: the job ids.
    QStringList arguments;
    QString output_dir;
    // add: the outputs' name template (see batch/output_name.h); empty for the settings' one.
    QString name_template;
    ExistingOutput existing = ExistingOutput::Skip;
    bool json = false;
    bool failed = false;
    // The folder relative paths are taken from: the caller's, wherever the command runs.
    QString working_dir;
};

// The command's name as typed ("clear-completed").
QString queue_command_name(QueueCommand command);
std::optional<QueueCommand> queue_command_from_name(const QString& name);

// The request as one JSON object, and back; absent for an object that is no request of this
// version (a field missing or of another type, an unknown command).
QByteArray request_to_json(const QueueRequest& request);
std::optional<QueueRequest> request_from_json(const QByteArray& json);

} // namespace quillane
