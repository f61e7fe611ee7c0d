/*
 * Sorts the arguments in one pass into the version flag, unknown options and files, keeping their
 * order.
 */
#include "frontend_desktop/command_line.h"

#include <QDir>
#include <QUrl>

namespace quillane {

CommandLine parse_command_line(const QStringList& arguments, const QString& working_dir) {
    CommandLine result;
    bool options_end = false;
    for (const QString& argument : arguments) {
        if (!options_end && argument == QLatin1String("--")) {
            options_end = true;
        } else if (!options_end && argument == QLatin1String("--version")) {
            result.show_version = true;
        } else if (!options_end && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A lone "-" is not an option and falls through to the files; empty arguments are
            // dropped.
            result.unknown_options.append(argument);
        } else if (!argument.isEmpty()) {
            const QString path = argument.startsWith(QLatin1String("file:"))
                                     ? QUrl(argument).toLocalFile()
                                     : argument;
            // With working_dir "/home/u", "../a.mkv" becomes "/home/a.mkv"; a path already
            // absolute ignores working_dir.
            result.files.append(QDir::cleanPath(QDir(working_dir).absoluteFilePath(path)));
        }
    }
    return result;
}

} // namespace quillane
