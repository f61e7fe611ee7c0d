/*
 * Decides where the program keeps its runtime files, configuration and logs.
 * compute_runtime_dirs() holds the rules and takes its inputs as arguments; runtime_dirs() feeds
 * it the real environment once and keeps the result. The per-user locations are passed as
 * functions, so they are asked for only when the rules need them.
 */
#include "core/settings/runtime_dirs.h"

#include "core/settings/executable_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace quillane {

namespace {
// Case does not matter, so TRUE and Yes count. An unset variable arrives as an empty array and
// means no.
bool portable_requested(const QByteArray& value) {
    // Not trimmed: " 1" is not a request for portable mode.
    const QByteArray v = value.toLower();
    return v == "1" || v == "true" || v == "yes";
}

void create_directory(const QString& dir) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdWString()), ec);
    // The directory check is separate because ec can stay clear when a plain file already has that
    // name.
    if (ec || !QFileInfo(dir).isDir()) {
        const QString reason = ec ? QString::fromLocal8Bit(ec.message().c_str())
                                  : QStringLiteral("a file of that name is in the way");
        throw RuntimeDirError(
            QStringLiteral("Cannot create the configuration directory %1: %2").arg(dir, reason));
    }
}
} // namespace

RuntimeDirs compute_runtime_dirs(bool installed, const QString& executable_dir,
                                 const QString& working_dir, const QByteArray& portable_mode,
                                 const std::function<QString()>& user_config_dir) {
    RuntimeDirs dirs;
    if (installed) {
        dirs.current_dir = QDir::cleanPath(QDir(executable_dir).absolutePath());
        dirs.runtime_dir = QDir(dirs.current_dir).filePath(QStringLiteral("bundle/runtime"));
    } else {
        dirs.current_dir = QDir::cleanPath(QDir(working_dir).absolutePath());
        dirs.runtime_dir = QDir(dirs.current_dir).filePath(QStringLiteral("runtime"));
    }
    // A run that is not installed ignores portable_mode. Assigning the same path here is what
    // makes is_portable_mode() true, since it compares the two strings. For an installed program
    // in /opt/q, portable mode gives /opt/q/bundle/runtime for both.
    if (!installed || portable_requested(portable_mode)) {
        dirs.config_dir = dirs.runtime_dir;
    } else {
        dirs.config_dir = QDir::cleanPath(user_config_dir());
        create_directory(dirs.config_dir);
    }
    return dirs;
}

QString user_config_directory() {
#if defined(Q_OS_WIN)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Quillane/Quillane");
#elif defined(Q_OS_MACOS)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Quillane");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Quillane");
#endif
}

QString user_state_directory() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return user_config_directory();
#else
    // The base directory rules: an unset or relative XDG_STATE_HOME is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base) + QStringLiteral("/Quillane");
#endif
}

// Trying to create the folder is part of the test, so it may exist afterwards even if the fallback
// is returned. The fallback itself is just a path that the caller has to create.
QString log_directory(const QString& runtime_dir, const std::function<QString()>& user_state_dir) {
    const QString beside = QDir(runtime_dir).filePath(QStringLiteral("logs"));
    if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
        return beside;
    return QDir(user_state_dir()).filePath(QStringLiteral("logs"));
}

const RuntimeDirs& runtime_dirs() {
#ifdef QUILLANE_INSTALLED
    constexpr bool installed = true;
#else
    constexpr bool installed = false;
#endif
    // The working directory and PORTABLE_MODE are read on the first call, so changes to either
    // must come before it. If creating the directory throws, the static stays uninitialised and
    // the next call tries again.
    static const RuntimeDirs dirs =
        compute_runtime_dirs(installed, QFileInfo(executable_path()).absolutePath(),
                             QDir::currentPath(), qgetenv("PORTABLE_MODE"), user_config_directory);
    return dirs;
}

} // namespace quillane
