#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace quillane {

enum class LogLevel { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

// "DEBUG", "INFO", ... : what the log lines and the start-up line show.
QString log_level_name(LogLevel level);
// "Debug", "Info", ... : what the settings page lists and the settings file stores.
QString log_level_display(LogLevel level);
// Matches the member names only (callers upper-case first).
std::optional<LogLevel> log_level_from_name(const QString& name);

enum class LogSource { FE, BE };

constexpr qint64 kDefaultLogRollOverBytes = 10485760;
constexpr int kLogBackupCount = 5;

// One run's log file, opened on the first line that passes the level, rolled over by size to
// name.log.1 .. name.log.5. Safe to use from any thread: each line is written whole under a lock.
class Logger {
public:
    explicit Logger(const QString& log_file, LogLevel log_level = LogLevel::DEBUG,
                    bool to_console = false, LogSource default_source = LogSource::BE,
                    qint64 roll_over_bytes = kDefaultLogRollOverBytes);

    void debug(const QString& message, std::optional<LogSource> source = std::nullopt);
    void info(const QString& message, std::optional<LogSource> source = std::nullopt);
    void warning(const QString& message, std::optional<LogSource> source = std::nullopt);
    void error(const QString& message, std::optional<LogSource> source = std::nullopt);
    void critical(const QString& message, std::optional<LogSource> source = std::nullopt);
    // Like error(), followed by the type and message of the exception being handled.
    // Call it inside a catch block.
    void exception(const QString& message, std::optional<LogSource> source = std::nullopt);

    void set_log_level(LogLevel level);
    LogLevel log_level() const;
    const QString& log_file() const { return _log_file; }

    // How many run logs the window and quillane-cli keep (theirs share the directory).
    static constexpr int KEPT_LOGS = 50;
    // Deletes the oldest run logs of the log directory so that at most max_logs remain.
    // Throws QuillaneError on a name that does not parse (before deleting anything) and on a
    // file that cannot be deleted.
    void clean_up_logs(int max_logs) const;

private:
    void log(LogLevel level, const QString& message, std::optional<LogSource> source);
    bool passes(LogLevel level) const;
    QByteArray format_line(LogLevel level, const QString& message,
                           std::optional<LogSource> source) const;
    void ensure_handler();
    void write_line(const QByteArray& line);
    void roll_over();

    const QString _log_file;
    std::atomic<int> _level;
    const bool _to_console;
    const LogSource _default_source;
    const qint64 _roll_over_bytes;

    std::once_flag _handler_once;
    std::mutex _write_mutex;
    QFile _file;
    qint64 _file_size = 0; // kept here: asking the file system on every line costs two stats
};

// This run's file name: quillane_<YYYY-MM-DD>_<HH-MM-SS>_<7 letters or digits>.log
QString make_log_file_name();

// The process-wide logger for RUNTIME_DIR/logs, or the per-user state directory's "logs" when
// that cannot be written (log_directory).
Logger& LOG();

} // namespace quillane
