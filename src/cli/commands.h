#pragma once

#include "cli/print_output.h"
#include "core/commands/queue_request.h"

namespace quillane::cli {

// Runs the command here when nothing else owns the queue, else at its owner; returns the exit
// status (errors already said on standard error).
int run_queue_command(const QueueRequest& request, PrintOutput& output);
// The command run here, on the queue this process owns for its time.
int run_here(const QueueRequest& request, PrintOutput& output);
// `run` here: the queue's runner until no job is left, serving other quillane-cli calls
// meanwhile.
int command_run(PrintOutput& output);

// Prints a line of text to standard output or standard error.
void print_out(const QString& line);
void print_err(const QString& line);

} // namespace quillane::cli
