// quillane-cli: the queue, the batch rules and the engine without a window, for servers and
// download scripts. It shares the settings, logs and queue file with the window.
#include "cli/cli_error.h"
#include "cli/cli_options.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>

using namespace quillane;
using namespace quillane::cli;

namespace {
int run_command(const CliOptions& options) {
    switch (options.command) {
    case Command::Help:
        std::fputs(qPrintable(help_text()), stdout);
        return EXIT_OK;
    case Command::Version:
        print_out(QStringLiteral("quillane-cli %1").arg(app_version.to_text()));
        return EXIT_OK;
    case Command::Add:
        return command_add(options);
    case Command::Run:
        return command_run();
    case Command::List:
        return command_list(options.json);
    case Command::Retry:
        return command_retry(options);
    case Command::Remove:
        return command_remove(options.arguments);
    case Command::ClearCompleted:
        return command_clear_completed();
    }
    return EXIT_USAGE;
}
// Each call writes a log of its own: a script or cron calling the program every few minutes
// would fill the folder, with no window start to prune it.
void keep_recent_logs() {
    try {
        LOG().clean_up_logs(Logger::KEPT_LOGS);
    } catch (const std::exception& e) {
        LOG().warning(QStringLiteral("Old logs not cleaned up: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

int main(int argc, char* argv[]) {
    // Paths and messages in the user's encoding; MediaInfo needs a UTF-8 one for other names.
    std::setlocale(LC_ALL, "");
    // Recorded in the queue's lock file, so that another start can tell who holds the queue.
    QCoreApplication::setApplicationName(CLI_APPLICATION_NAME);
    ensure_utf8_ctype();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        const CliOptions options = parse_cli_options(arguments);
        if (options.command != Command::Help && options.command != Command::Version) {
            // The same places as the window's: settings, logs and queue are shared.
            runtime_dirs();
            LOG().info(QStringLiteral("quillane-cli %1: %2")
                           .arg(app_version.to_text(), arguments.join(QLatin1Char(' '))));
            LOG().set_log_level(Conf().log_level());
            if (const std::optional<QString> problem = Conf().load_problem())
                print_err(QStringLiteral("quillane-cli: ") + *problem);
        }
        const int status = run_command(options);
        if (options.command != Command::Help && options.command != Command::Version)
            keep_recent_logs();
        return status;
    } catch (const CliError& e) {
        print_err(QStringLiteral("quillane-cli: ") + e.message());
        return e.status();
    } catch (const std::exception& e) {
        print_err(QStringLiteral("quillane-cli: ") + QString::fromUtf8(e.what()));
        return EXIT_USAGE;
    }
}
