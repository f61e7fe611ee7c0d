#pragma once

#include "core/commands/command_output.h"
#include "core/commands/queue_request.h"
#include "core/queue/queue_manager.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

// The quillane-cli commands that change or show the queue, on whichever queue owns the file:
// quillane-cli's own when nothing else does, the window's or a running quillane-cli's when they
// do (see queue_service.h). Both roads run these same functions, so they print the same lines
// and give the same status. Each returns the exit status or throws CommandError.
namespace quillane {

class QueueRunner;

// Runs the command and says an error it raises as quillane-cli says it ("quillane-cli: ..." on
// the error side); returns the exit status.
int run_reported(const std::function<int()>& command, CommandOutput& output);

int command_add(QueueManager& queue, const QueueRequest& request, CommandOutput& output);
// The lines of `list` (one a job, in queue order) and its JSON form.
QString list_lines(const std::vector<JobSummary>& jobs);
QString list_json(const std::vector<MuxJob>& jobs);
int command_retry(QueueManager& queue, const QueueRequest& request, CommandOutput& output);
int command_remove(QueueManager& queue, const QueueRequest& request, CommandOutput& output);
int command_clear_completed(QueueManager& queue, CommandOutput& output);

// The job an id or a unique beginning of one names (any letter case); throws CommandError
// (EXIT_USAGE) for none or several.
QUuid resolve_job_id(const QueueManager& queue, const QString& id_or_prefix);
// The eight first characters of a job's id, as list shows them.
QString short_id(const QUuid& job_id);
// The MP4Box a run takes; throws CommandError (EXIT_USAGE) saying where it looked when there is
// none.
QString located_mp4box();

// For a run asked to stop in the middle: no further job is taken, the running ones go back to
// QUEUED (their MP4Box killed, their partial output removed), and this returns once every worker
// has ended.
void stop_and_put_back(QueueRunner& runner);

// Throws CommandError (EXIT_USAGE) naming the reason while a change is owed to the queue file:
// it is lost when the owner ends, so it must not be reported as made.
void check_saved(const QueueManager& queue, const QString& what);

} // namespace quillane
