#pragma once

#include "core/commands/queue_request.h"

#include <QString>
#include <QStringList>

namespace quillane::cli {

struct CliOptions {
    enum class Kind { Help, Version, Queue };
    Kind kind = Kind::Help;
    // For Kind::Queue; relative paths stay as given, with the working folder beside them.
    QueueRequest request;
};

// Reads the arguments after the program's name; throws CommandError (EXIT_USAGE) for anything it
// cannot take, naming it.
CliOptions parse_cli_options(const QStringList& arguments);

// What --help prints.
QString help_text();

} // namespace quillane::cli
