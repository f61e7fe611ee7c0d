#pragma once

#include "core/errors.h"

#include <QtGlobal>

#include <functional>
#include <vector>

namespace quillane {

class ProcessError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// Every descendant of `pid` at any depth, children before their own children. A process that
// ends while the tree is read may or may not be listed.
std::vector<qint64> descendant_pids(qint64 pid);

// The breadth-first walk behind descendant_pids, over a platform's way of listing the direct
// children of a process. Each pid is listed once, the root never.
std::vector<qint64> walk_descendants(qint64 root,
                                     const std::function<std::vector<qint64>(qint64)>& children_of);

// One process as a snapshot of the process table lists it. start_time is in the platform's own
// unit (clock ticks since boot, 100 ns since 1601, ...); 0 when it could not be read.
struct ProcessRow {
    qint64 pid = 0;
    qint64 parent_pid = 0;
    quint64 start_time = 0;
};

// Every descendant of `root` in a snapshot, children before their own children. A row that
// started before the process its parent id names is not that process's child: its real parent
// has ended and the id was reused (Windows keeps such stale parent ids), so it and its own
// children are left out. A row without a start time is left out under a parent that has one.
std::vector<qint64> descendants_in_table(qint64 root, const std::vector<ProcessRow>& rows);

// Forced kill. False when there is no such process; ProcessError on any other failure (for
// example no permission).
bool kill_pid(qint64 pid);

// Freezes the process (SIGSTOP), so that it starts no further child while its tree is read.
// Results as kill_pid. Nothing on Windows (false).
bool stop_pid(qint64 pid);

// Asks the process to end (SIGTERM; on Windows the same as kill_pid). Results as kill_pid.
bool terminate_pid(qint64 pid);

// POSIX: kills whatever is left of the process group that `leader_pid` leads (children start
// MP4Box in a group of its own), which catches descendants that were handed to init. Failures
// are ignored. Nothing on Windows.
void kill_process_group(qint64 leader_pid);

// Whether `pid` has come to a halt after stop_pid (or is gone); false on Windows. A stop signal
// lands asynchronously: a process inside fork() finishes it first.
bool process_is_stopped(qint64 pid);

// Whether `pid` names a process that still runs; a zombie waiting to be reaped does not.
bool process_is_running(qint64 pid);

} // namespace quillane
