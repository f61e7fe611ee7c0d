#pragma once

#include "cli/cli_options.h"

namespace quillane::cli {

// Each command returns the program's exit status, or throws CliError.
int command_add(const CliOptions& options);
int command_run();
int command_list(bool json);
int command_retry(const CliOptions& options);
int command_remove(const QStringList& ids);
int command_clear_completed();

// Prints a line of UTF-8 text to standard output or standard error.
void print_out(const QString& line);
void print_err(const QString& line);

} // namespace quillane::cli
