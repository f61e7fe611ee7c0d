// What commands share: their errors said, the MP4Box a run takes, a stop that puts jobs back.
#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/process/mp4box_check.h"
#include "core/queue/queue_runner.h"
#include "core/settings/toml_document.h"

#include <QDir>

namespace quillane {

// CommandError is itself a std::exception, so its handler has to come first; otherwise its own
// status would be lost and EXIT_USAGE returned for all errors.
int run_reported(const std::function<int()>& command, CommandOutput& output) {
    try {
        return command();
    } catch (const CommandError& e) {
        output.err(QStringLiteral("quillane-cli: ") + e.message());
        return e.status();
    } catch (const std::exception& e) {
        output.err(QStringLiteral("quillane-cli: ") + QString::fromUtf8(e.what()));
        return EXIT_USAGE;
    }
}

// Config::mp4box_path() ends in the bare name "mp4box" when it finds nothing, so a non-empty path
// proves little; find_program's answer decides.
QString located_mp4box() {
    Config& conf = Conf();
    const QString path = conf.mp4box_path();
    const QString found = find_program(path);
    if (!found.isEmpty())
        return found;
    // Read again from the settings because the path above may be that fallback name, while the
    // message must quote what the user set. A value that is not a string counts as not set.
    const TomlValue stored =
        conf.get(QStringLiteral("general"), QStringLiteral("mp4box_path"), TomlValue(QString()));
    const QString stored_text =
        std::holds_alternative<QString>(stored) ? std::get<QString>(stored) : QString();
    const QString config = QDir::toNativeSeparators(conf.config_path());
    throw CommandError(
        QStringLiteral("MP4Box not found. mp4box_path in %1 is %2, and neither mp4box nor MP4Box "
                       "is on the PATH (%3). Install MP4Box (GPAC), or set mp4box_path under "
                       "[general] in %1 to its full path.")
            .arg(
                config,
                stored_text.isEmpty()
                    ? QStringLiteral("not set")
                    : QStringLiteral("\"%1\" (%2)").arg(stored_text, not_found_reason(stored_text)),
                qEnvironmentVariable("PATH")));
}

void stop_and_put_back(QueueRunner& runner) {
    LOG().info(QStringLiteral("Stopping the run and putting its jobs back in the queue"));
    // Stopping comes before the loop: if workers still took jobs, one put back as QUEUED could be
    // taken again at once.
    runner.stop();
    // Again and again until every worker has ended: a job taken a moment after the stop is
    // caught too.
    do
        runner.put_back_running();
    while (!runner.wait(20));
}

} // namespace quillane
