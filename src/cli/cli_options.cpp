/*
 * Turns the command line into a CliOptions value, or throws a CommandError that carries the usage
 * status and a hint to try --help. One pass over the arguments finds the command first, then
 * accepts the options that belong to it and collects everything else as operands. The number of
 * operands is checked after the pass, because options may stand before or after them. Nothing is
 * carried out here and no path is looked up; the current folder is recorded so that relative paths
 * can be resolved later.
 */
#include "cli/cli_options.h"

#include "core/commands/command_error.h"

#include <QDir>

namespace quillane::cli {

namespace {
// Starts with a newline, so the hint stands on its own line below the message.
const QString TRY_HELP = QStringLiteral("\nTry 'quillane-cli --help' for more information.");

// Being noreturn, it lets existing_from() end without a return value, and lets callers use what
// they have just tested, such as the command, without an else branch.
[[noreturn]] void usage_error(const QString& message) {
    throw CommandError(message + TRY_HELP, EXIT_USAGE);
}

// Matches the exact lower-case words. An empty value, as from "--existing=", also ends in the
// error.
ExistingOutput existing_from(const QString& value) {
    if (value == QLatin1String("skip"))
        return ExistingOutput::Skip;
    if (value == QLatin1String("overwrite"))
        return ExistingOutput::Overwrite;
    if (value == QLatin1String("fail"))
        return ExistingOutput::Fail;
    usage_error(QStringLiteral("--existing takes skip, overwrite or fail, not '%1'").arg(value));
}

// "--name=value" or "--name value": the value, taken from the arguments.
QString option_value(const QString& name, const QString& argument, const QStringList& arguments,
                     qsizetype& index) {
    // Whatever follows the first "=" is the value, further "=" signs included. "--name=" gives an
    // empty string, which the caller has to judge.
    if (argument.startsWith(name + QLatin1Char('=')))
        return argument.mid(name.size() + 1);
    if (index + 1 >= arguments.size())
        usage_error(QStringLiteral("option %1 needs a value").arg(name));
    // Moves the caller's loop index, so the value is not read again as an argument. The next
    // argument is taken whatever it looks like: "--name --json" makes "--json" the name.
    return arguments[++index];
}
} // namespace

// The order of the branches matters. "--", help and version come first because they are valid
// before a command, and the general unknown-option branch comes after the options of each command.
CliOptions parse_cli_options(const QStringList& arguments) {
    CliOptions cli;
    QueueRequest& options = cli.request;
    options.working_dir = QDir::currentPath();
    bool command_seen = false;
    bool only_operands = false; // after "--"
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is an operand, and after "--" so is everything that starts with a dash. The
        // command is still looked for after "--": "-- add -x" reads as add with the operand "-x".
        const bool is_option = !only_operands && argument.startsWith(QLatin1Char('-')) &&
                               argument != QLatin1String("-");
        if (is_option && argument == QLatin1String("--")) {
            only_operands = true;
        } else if (is_option &&
                   (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            // Returns at once, so later arguments go unchecked and "add --help" works without a
            // path. An error in an earlier argument is still reported first.
            cli.kind = CliOptions::Kind::Help;
            return cli;
        } else if (is_option &&
                   (argument == QLatin1String("-V") || argument == QLatin1String("--version"))) {
            cli.kind = CliOptions::Kind::Version;
            return cli;
        } else if (!command_seen) {
            // Options other than help and version belong to a command, so none of them can come
            // before it.
            if (is_option)
                usage_error(QStringLiteral("unknown option '%1'").arg(argument));
            const std::optional<QueueCommand> command = queue_command_from_name(argument);
            if (!command)
                usage_error(QStringLiteral("unknown command '%1'").arg(argument));
            options.command = *command;
            cli.kind = CliOptions::Kind::Queue;
            command_seen = true;
        } else if (is_option && options.command == QueueCommand::Add &&
                   argument.section(QLatin1Char('='), 0, 0) == QLatin1String("--output-dir")) {
            // The branch compares the text before the first "=", so both spellings arrive here
            // while a longer name such as "--output-dirs" does not. When the option is repeated,
            // the last value wins.
            options.output_dir =
                option_value(QStringLiteral("--output-dir"), argument, arguments, i);
            // An empty folder given explicitly is refused instead of being passed on as if the
            // option were absent.
            if (options.output_dir.isEmpty())
                usage_error(QStringLiteral("--output-dir needs a folder"));
        } else if (is_option && options.command == QueueCommand::Add &&
                   argument.section(QLatin1Char('='), 0, 0) == QLatin1String("--name")) {
            options.name_template = option_value(QStringLiteral("--name"), argument, arguments, i);
            if (options.name_template.isEmpty())
                usage_error(QStringLiteral("--name needs a name template"));
        } else if (is_option && options.command == QueueCommand::Add &&
                   argument.section(QLatin1Char('='), 0, 0) == QLatin1String("--existing")) {
            options.existing =
                existing_from(option_value(QStringLiteral("--existing"), argument, arguments, i));
        } else if (is_option && options.command == QueueCommand::List &&
                   argument == QLatin1String("--json")) {
            // Compared whole, since it takes no value: "--json=x" falls through to the
            // unknown-option error.
            options.json = true;
        } else if (is_option && options.command == QueueCommand::Retry &&
                   argument == QLatin1String("--failed")) {
            options.failed = true;
        } else if (is_option) {
            // Also reached by an option that belongs to another command, such as --json after run,
            // which is why the message names the command.
            usage_error(QStringLiteral("unknown option '%1' for %2")
                            .arg(argument, queue_command_name(options.command)));
        } else {
            // Kept in the order given and exactly as written.
            options.arguments << argument;
        }
    }
    // Reached with no arguments at all, or with nothing but "--".
    if (!command_seen)
        usage_error(QStringLiteral("no command given"));
    const qsizetype count = options.arguments.size();
    switch (options.command) {
    case QueueCommand::Add:
        if (count == 0)
            usage_error(QStringLiteral("add needs at least one video or folder"));
        break;
    case QueueCommand::Remove:
        if (count == 0)
            usage_error(QStringLiteral("remove needs at least one job id"));
        break;
    case QueueCommand::Retry:
        // Exactly one of the two forms must be used. With --failed and an id both sides are true,
        // and with neither both are false, so the equality refuses both cases. Two ids pass the
        // equality and are caught by the count.
        if (options.failed == (count > 0) || count > 1)
            usage_error(QStringLiteral("retry takes one job id or --failed"));
        break;
    // Commands without a case of their own take no operands, so a new command that needs some must
    // be given a case above.
    default:
        if (count > 0)
            usage_error(QStringLiteral("%1 takes no arguments, not '%2'")
                            .arg(queue_command_name(options.command), options.arguments.first()));
    }
    return cli;
}

// Plain text that is not built from the parser, so a change to the commands, options, operand
// rules or exit statuses has to be made here as well.
QString help_text() {
    return QStringLiteral(
        "Usage: quillane-cli COMMAND [OPTION]... [ARGUMENT]...\n"
        "Build MP4 files through MP4Box without a display, from the same queue, settings\n"
        "and logs as the Quillane window.\n"
        "\n"
        "Commands:\n"
        "  add PATH...          make a job of each video given or found in a given folder,\n"
        "                       with the audio, subtitle and chapter files beside it that\n"
        "                       share its name, and add them to the queue\n"
        "      --output-dir DIR   write the outputs to DIR instead of beside the videos\n"
        "      --name TEMPLATE    name the outputs: {video} {show} {season} {episode}\n"
        "                         {title} {year}, {season:02} pads, / makes folders\n"
        "                         (default: [output] name in the settings, else\n"
        "                         {video}_new)\n"
        "      --existing WHAT    when an output file exists: skip the video (default),\n"
        "                         overwrite the file, or fail (add nothing)\n"
        "  run                  run the queued jobs until none is left\n"
        "  list [--json]        show the queue, or print it as JSON\n"
        "  retry ID|--failed    put a failed or cancelled job, or every failed job, back\n"
        "                       in the queue\n"
        "  remove ID...         remove jobs from the queue\n"
        "  clear-completed      remove the completed jobs from the queue\n"
        "\n"
        "Options:\n"
        "  -h, --help           show this help and exit\n"
        "  -V, --version        show the version and exit\n"
        "\n"
        "An ID is a job's id as 'list' shows it; any unique beginning of it will do.\n"
        "'run' reports progress on standard error and one line per job on standard\n"
        "output. On SIGINT, SIGTERM or SIGHUP it stops MP4Box, removes the unfinished\n"
        "output and puts the job back in the queue; a second signal ends it at once.\n"
        "While a Quillane window or a 'quillane-cli run' owns the queue, every command is\n"
        "carried out there, with the same output and exit status: 'run' then starts that\n"
        "queue and follows its jobs until none is left.\n"
        "MP4Box is taken from mp4box_path in the settings file, else from the PATH.\n"
        "\n"
        "Exit status:\n"
        "  0    success ('run': every job completed)\n"
        "  1    a job failed, or an input could not be made a job\n"
        "  2    usage or set-up error (bad arguments, no such path, MP4Box not found,\n"
        "       the queue file cannot be written, its owner cannot be reached)\n"
        "  130  interrupted by SIGINT, SIGTERM or SIGHUP\n");
}

} // namespace quillane::cli
