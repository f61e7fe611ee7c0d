/*
 * Formats log lines and appends them to one file per run, rolls that file over by size and prunes
 * the logs of earlier runs. A message passes the level check, the one-time opening of the file,
 * the formatting and then the locked write to the file and, when enabled, stderr. The write lock
 * guards the QFile and its counted size; the level is atomic and is read without it. On Unix a
 * shared flock on the open log keeps the pruning of other processes away from it.
 */
#include "core/logger.h"

#include "core/errors.h"
#include "core/settings/executable_path.h"
#include "core/settings/runtime_dirs.h"
#include "core/utils/exception_report.h"
#include "core/version.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quillane {

namespace {
// A running program holds a shared lock on the log it writes, so that another one's pruning
// leaves that log alone (a window open for days, beside a cron job's quillane-cli calls).
void mark_in_use(const QFile& file) {
#ifdef Q_OS_UNIX
    ::flock(file.handle(), LOCK_SH | LOCK_NB);
#else
    Q_UNUSED(file);
#endif
}

// Tries for an exclusive lock, which is refused with EWOULDBLOCK while another open handle holds
// the shared lock from mark_in_use. A path that cannot be opened counts as free, so clean_up_logs
// goes on to try its removal.
bool is_in_use(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // LOCK_NB makes the attempt return at once instead of waiting for the writer, and errno is
    // read before close() can change it. A lock that was granted is given back by closing fd.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
#else
    // Elsewhere an open file cannot be removed: the removal fails, and is said.
    Q_UNUSED(path);
    return false;
#endif
}
} // namespace

namespace {
struct LevelNames {
    LogLevel level;
    const char* name;
    const char* display;
};
constexpr LevelNames kLevels[] = {
    {LogLevel::DEBUG, "DEBUG", "Debug"},          {LogLevel::INFO, "INFO", "Info"},
    {LogLevel::WARNING, "WARNING", "Warning"},    {LogLevel::ERROR, "ERROR", "Error"},
    {LogLevel::CRITICAL, "CRITICAL", "Critical"},
};

QString source_tag(LogSource s) {
    return s == LogSource::FE ? QStringLiteral("[FE]") : QStringLiteral("[BE]");
}

} // namespace

QString log_level_name(LogLevel level) {
    for (const auto& l : kLevels)
        if (l.level == level)
            return QString::fromLatin1(l.name);
    return QStringLiteral("INFO");
}

QString log_level_display(LogLevel level) {
    for (const auto& l : kLevels)
        if (l.level == level)
            return QString::fromLatin1(l.display);
    return QStringLiteral("Info");
}

std::optional<LogLevel> log_level_from_name(const QString& name) {
    for (const auto& l : kLevels)
        if (name == QLatin1String(l.name))
            return l.level;
    return std::nullopt;
}

// Creates only the directory. The file is opened by ensure_handler, so a run with no line that
// passes the level leaves no file behind.
Logger::Logger(const QString& log_file, LogLevel log_level, bool to_console,
               LogSource default_source, qint64 roll_over_bytes)
    : _log_file(log_file), _level(static_cast<int>(log_level)), _to_console(to_console),
      _default_source(default_source), _roll_over_bytes(roll_over_bytes) {
    const QString dir = QFileInfo(log_file).absolutePath();
    if (!QDir().mkpath(dir))
        throw QuillaneError(QStringLiteral("Cannot create the log directory %1").arg(dir));
}

void Logger::set_log_level(LogLevel level) {
    _level.store(static_cast<int>(level));
}

LogLevel Logger::log_level() const {
    return static_cast<LogLevel>(_level.load());
}

// With the level at WARNING (30), ERROR passes since 30 <= 40, and INFO (20) is dropped.
bool Logger::passes(LogLevel level) const {
    return _level.load() <= static_cast<int>(level);
}

void Logger::debug(const QString& m, std::optional<LogSource> s) {
    log(LogLevel::DEBUG, m, s);
}
void Logger::info(const QString& m, std::optional<LogSource> s) {
    log(LogLevel::INFO, m, s);
}
void Logger::warning(const QString& m, std::optional<LogSource> s) {
    log(LogLevel::WARNING, m, s);
}
void Logger::error(const QString& m, std::optional<LogSource> s) {
    log(LogLevel::ERROR, m, s);
}
void Logger::critical(const QString& m, std::optional<LogSource> s) {
    log(LogLevel::CRITICAL, m, s);
}

void Logger::exception(const QString& message, std::optional<LogSource> source) {
    // log() checks the level again; checking here first avoids building the report for a line that
    // would be dropped.
    if (!passes(LogLevel::ERROR))
        return;
    log(LogLevel::ERROR, message + QLatin1Char('\n') + current_exception_report(), source);
}

namespace {
// Local time as "YYYY-MM-DD HH:MM:SS,mmm". Formatting a local time looks up the time zone, which
// at DEBUG (two lines per MP4Box progress line) was most of the logging cost; lines of the same
// second share the formatted part.
QString log_time_stamp() {
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 secs = ms / 1000;
    // One cache per thread needs no lock, and -1 makes the first call format its prefix.
    thread_local qint64 cached_secs = -1;
    thread_local QString cached_prefix;
    if (secs != cached_secs) {
        cached_prefix =
            QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,"));
        cached_secs = secs;
    }
    // The remainder is padded to three digits: 7 ms past the second gives "007".
    return cached_prefix + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
} // namespace

QByteArray Logger::format_line(LogLevel level, const QString& message,
                               std::optional<LogSource> source) const {
    // All parts go into one arg() call, which fills the markers in a single pass, so a "%1" inside
    // the message stays as it is. Trimming leaves one newline at the end of the entry; inner ones,
    // as in an exception report, remain.
    return QStringLiteral("%1 - %2 - %3: %4\n")
        .arg(log_time_stamp(), log_level_name(level), source_tag(source.value_or(_default_source)),
             message.trimmed())
        .toUtf8();
}

void Logger::log(LogLevel level, const QString& message, std::optional<LogSource> source) {
    if (!passes(level))
        return;
    // Must come before write_line, which skips the file while it is not open; it also puts the
    // start-up line ahead of this one.
    ensure_handler();
    write_line(format_line(level, message, source));
}

void Logger::ensure_handler() {
    // Threads that log at the same time wait here until the file is open. If opening throws, the
    // flag stays unset, so the error reaches the caller and the next line tries again.
    std::call_once(_handler_once, [this] {
        {
            // This lock must end with its block: write_line below takes the same non-recursive
            // mutex and would deadlock.
            std::lock_guard lock(_write_mutex);
            _file.setFileName(_log_file);
            if (!_file.open(QIODevice::Append | QIODevice::WriteOnly))
                throw QuillaneError(QStringLiteral("Cannot open the log file %1: %2")
                                        .arg(_log_file, _file.errorString()));
            mark_in_use(_file);
            _file_size = _file.size();
        }
        if (passes(LogLevel::INFO))
            write_line(format_line(
                LogLevel::INFO, QStringLiteral("%1 v%2").arg(program_name, app_version.to_text()),
                _default_source));
    });
}

void Logger::write_line(const QByteArray& line) {
    std::lock_guard lock(_write_mutex);
    // Checked before the write: with a limit of 100 bytes, 90 present and a line of 10, 90 + 10 >=
    // 100 rolls over first. An empty file is not rolled, so a line longer than the limit is still
    // written whole.
    if (_file.isOpen() && _file_size > 0 && _file_size + line.size() >= _roll_over_bytes)
        roll_over();
    if (_file.isOpen()) {
        // write() returns -1 on failure, which must not lower the count.
        _file_size += std::max<qint64>(0, _file.write(line));
        _file.flush();
    }
    if (_to_console) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
}

// Runs under the _write_mutex held by write_line and must not lock it again. Files shift from the
// highest number down because QFile::rename refuses an existing target: .5 is deleted, .4 becomes
// .5, and so on until the current log becomes .1.
void Logger::roll_over() {
    _file.close();
    QFile::remove(QStringLiteral("%1.%2").arg(_log_file).arg(kLogBackupCount));
    for (int i = kLogBackupCount - 1; i >= 1; --i) {
        const QString from = QStringLiteral("%1.%2").arg(_log_file).arg(i);
        if (QFile::exists(from))
            QFile::rename(from, QStringLiteral("%1.%2").arg(_log_file).arg(i + 1));
    }
    QFile::rename(_log_file, _log_file + QStringLiteral(".1"));
    // A failed reopen leaves the file closed: later lines go only to the console.
    if (_file.open(QIODevice::Append | QIODevice::WriteOnly))
        mark_in_use(_file);
    // The real size is taken, not 0: if the rename failed, the old content is still in the file
    // and counts.
    _file_size = _file.isOpen() ? _file.size() : 0;
}

void Logger::clean_up_logs(int max_logs) const {
    const QDir dir = QFileInfo(_log_file).absoluteDir();
    struct Entry {
        QDateTime time;
        QString name;
    };
    std::vector<Entry> entries;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        // Rolled-over files end in ".log.1" and the like, so they are neither counted nor deleted
        // here.
        if (!name.endsWith(QLatin1String(".log")))
            continue;
        const QStringList pieces = name.split(QLatin1Char('_'));
        const QDateTime time = pieces.size() >= 3
                                   ? QDateTime::fromString(pieces[1] + QLatin1Char('_') + pieces[2],
                                                           QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
                                   : QDateTime();
        if (!time.isValid())
            throw QuillaneError(
                QStringLiteral("Cannot read the date of the log file name %1").arg(name));
        entries.push_back({time, name});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // The oldest go first; a log a live program writes stays, counted among the kept.
    int excess = static_cast<int>(entries.size()) - max_logs;
    // With 53 logs and max_logs 50, excess starts at 3. A skipped log does not lower it, so the
    // next oldest goes instead; when too many are in use, more than max_logs remain.
    for (std::size_t i = 0; i < entries.size() && excess > 0; ++i) {
        const QString path = dir.filePath(entries[i].name);
        if (QFileInfo(path) == QFileInfo(_log_file) || is_in_use(path))
            continue;
        if (!QFile::remove(path))
            throw QuillaneError(
                QStringLiteral("Cannot delete the log file %1").arg(entries[i].name));
        --excess;
    }
}

QString make_log_file_name() {
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString id;
    for (int i = 0; i < 7; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    const QString prefix = program_name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    // clean_up_logs reads the date and time back from the second and third parts, so order and
    // format must match there. The random id keeps runs started in the same second apart.
    return QStringLiteral("%1_%2_%3.log")
        .arg(prefix, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
             id);
}

// The static is built on the first call, with other threads waiting for it. Lines also go to
// stderr when the executable's path contains "debug" in any letter case.
Logger& LOG() {
    static Logger logger(
        QDir(log_directory(RUNTIME_DIR(), user_state_directory)).filePath(make_log_file_name()),
        LogLevel::DEBUG, executable_path().toLower().contains(QLatin1String("debug")),
        LogSource::BE);
    return logger;
}

} // namespace quillane
