// quillane-cli: the queue, the batch rules and the engine without a window, for servers and
// download scripts. It shares the settings, logs and queue file with the window.
#include "cli/cli_options.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <csignal>
#include <cstdio>

using namespace quillane;
using namespace quillane::cli;

namespace {
// Each call writes a log of its own: a script or cron calling the program every few minutes
// would fill the folder, with no window start to prune it.
void keep_recent_logs() {
    try {
        LOG().clean_up_logs(Logger::KEPT_LOGS);
    } catch (const std::exception& e) {
        LOG().warning(QStringLiteral("Old logs not cleaned up: ") + QString::fromUtf8(e.what()));
    }
}

int run_queue_options(const CliOptions& options) {
    PrintOutput output;
    bool dirs_ready = false;
    const int status = run_reported(
        [&] {
            // The same places as the window's: settings, logs and queue are shared.
            runtime_dirs();
            dirs_ready = true;
            LOG().info(QStringLiteral("quillane-cli %1: %2 %3")
                           .arg(app_version.to_text(), queue_command_name(options.request.command),
                                options.request.arguments.join(QLatin1Char(' '))));
            LOG().set_log_level(Conf().log_level());
            if (const std::optional<QString> problem = Conf().load_problem())
                output.err(QStringLiteral("quillane-cli: ") + *problem);
            return run_queue_command(options.request, output);
        },
        output);
    output.clear_progress();
    // After every command, failed or not: a nightly job that fails would pile logs up too.
    if (dirs_ready)
        keep_recent_logs();
    return status;
}
} // namespace

int main(int argc, char* argv[]) {
    // A closed standard output (`run | head -1`) must not kill a run with MP4Box going: its
    // writes fail instead, and the jobs run on.
    std::signal(SIGPIPE, SIG_IGN);
    // Paths and messages in the user's encoding; MediaInfo needs a UTF-8 one for other names.
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    // Recorded in the queue's lock file, so that another start can tell who holds the queue.
    QCoreApplication::setApplicationName(CLI_APPLICATION_NAME);
    ensure_utf8_ctype();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CliOptions options;
    try {
        options = parse_cli_options(arguments);
    } catch (const CommandError& e) {
        print_err(QStringLiteral("quillane-cli: ") + e.message());
        return e.status();
    }
    switch (options.kind) {
    case CliOptions::Kind::Help:
        std::fputs(qPrintable(help_text()), stdout);
        return EXIT_OK;
    case CliOptions::Kind::Version:
        print_out(QStringLiteral("quillane-cli %1").arg(app_version.to_text()));
        return EXIT_OK;
    case CliOptions::Kind::Queue:
        break;
    }
    return run_queue_options(options);
}
