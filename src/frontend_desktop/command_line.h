#pragma once

#include <QString>
#include <QStringList>

namespace quillane {

// What the command line asks for, after Qt has taken its own options: the version, or files to
// open (the desktop entry's %F, a file manager's "Open With").
struct CommandLine {
    bool show_version = false;
    // Absolute paths, in the order given.
    QStringList files;
    // Options this program does not know; they are reported and otherwise ignored.
    QStringList unknown_options;
};

// arguments: without the program name. Relative paths are taken against working_dir; after "--"
// every argument is a file, also one that starts with "-"; "file:" URLs become local paths.
CommandLine parse_command_line(const QStringList& arguments, const QString& working_dir);

} // namespace quillane
