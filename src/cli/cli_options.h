#pragma once

#include <QString>
#include <QStringList>

namespace quillane::cli {

enum class Command { Help, Version, Add, Run, List, Retry, Remove, ClearCompleted };

// What add does with a job whose output file already exists.
enum class ExistingOutput { Skip, Overwrite, Fail };

struct CliOptions {
    Command command = Command::Help;
    // add: the videos and folders; retry, remove: the job ids.
    QStringList arguments;
    QString output_dir;
    ExistingOutput existing = ExistingOutput::Skip;
    bool json = false;
    bool failed = false;
};

// Reads the arguments after the program's name; throws CliError (EXIT_USAGE) for anything it
// cannot take, naming it. Relative paths stay as given.
CliOptions parse_cli_options(const QStringList& arguments);

// What --help prints.
QString help_text();

} // namespace quillane::cli
