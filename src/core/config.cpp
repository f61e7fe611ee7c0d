/*
 * Keeps the program's settings in one TOML document in memory, read from disk when the object is
 * built and written back by a save. A file that cannot be parsed or has another layout version is
 * moved to a backup, and the built-in defaults stay in force. Typed getters go through get, which
 * locks the document, and replace a missing or wrongly typed value with a fallback. Setters change
 * memory only, so the caller must save afterwards; adding or removing a preset title saves by
 * itself. Conf gives the one shared instance.
 */
#include "core/config.h"

#include "core/batch/output_name.h"

#include "core/settings/dotenv.h"
#include "core/settings/runtime_dirs.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace quillane {

namespace {
const QString kGeneral = QStringLiteral("general");
const QString kOutput = QStringLiteral("output");
const QString kAudio = QStringLiteral("audio");
const QString kSubtitle = QStringLiteral("subtitle");
const QString kWindow = QStringLiteral("window");
// A key, not a section: the same name is used under both audio and subtitle.
const QString kPresetTitles = QStringLiteral("preset_titles");

// `base` itself when free, else base.1, base.2, ...: an earlier backup is never overwritten.
QString free_backup_name(const QString& base) {
    QString name = base;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.%2").arg(base).arg(n);
    return name;
}

// The suffix is taken off and put back, so a path without it gets one as well: config.toml with
// the tag "invalid" gives config.toml.invalid.bak, and so does plain config.
QString backup_base(const QString& config_path, const QString& tag) {
    QString base = config_path;
    if (base.endsWith(QLatin1String(".toml")))
        base.chop(5);
    return QStringLiteral("%1.toml.%2.bak").arg(base, tag);
}

// QFile::rename refuses to replace an existing file. A failure has to throw: going on with the
// defaults would let the next save overwrite the user's file.
void move_aside(const QString& path, const QString& backup) {
    if (!QFile::rename(path, backup))
        throw QuillaneError(QStringLiteral("Cannot move %1 to %2").arg(path, backup));
}
} // namespace

// Carries the current CONFIG_VERSION, so a file saved from it is accepted at the next load.
// Settings not listed here take the fallback in their getter.
QByteArray Config::default_document() {
    return QStringLiteral("# %1 Configuration\n"
                          "\n"
                          "[general]\n"
                          "config_version = %2\n"
                          "log_level = \"INFO\"\n"
                          "theme = \"Auto\"\n"
                          "mp4box_path = \"\"\n"
                          "\n"
                          "[output]\n"
                          "add_and_clear = true\n"
                          "# How many queued jobs run at the same time (1 to the number of "
                          "processor cores)\n"
                          "jobs_at_once = 1\n")
        .arg(program_name)
        .arg(CONFIG_VERSION)
        .toUtf8();
}

// The defaults go in first because load replaces them only when it finds a valid file of the
// current version; its other returns leave them as they are.
Config::Config(const QString& config_path)
    : _config_path(config_path), _document(default_document()) {
    load();
}

void Config::load() {
    // QSaveFile does not create folders, so the folder is made here for later saves. A missing
    // file is not an error and is not written until something saves.
    QDir().mkpath(QFileInfo(_config_path).absolutePath());
    QFile file(_config_path);
    if (!file.exists())
        return;
    // An existing file that cannot be opened is an error, not a reason for defaults, which a later
    // save could write over it.
    if (!file.open(QIODevice::ReadOnly))
        throw QuillaneError(
            QStringLiteral("Cannot read %1: %2").arg(_config_path, file.errorString()));
    const QByteArray text = file.readAll();
    // Closed before any move, since Windows does not rename a file that is held open this way.
    file.close();

    // An optional lets the document be built inside the try and still be used after it.
    std::optional<TomlDocument> parsed;
    try {
        parsed.emplace(text);
    } catch (const TomlParseError& e) {
        const QString backup =
            free_backup_name(backup_base(_config_path, QStringLiteral("invalid")));
        move_aside(_config_path, backup);
        // Kept as well as logged, unlike the version mismatch below, which is only logged.
        _load_problem = QStringLiteral("%1 is not valid TOML (%2); moved it to %3 and using the "
                                       "default settings")
                            .arg(_config_path, e.message(), backup);
        LOG().error(*_load_problem);
        return;
    }
    const auto found = parsed->get(kGeneral, QStringLiteral("config_version"));
    // A version that is missing or not an integer counts as 0, so such a file ends up as
    // config.toml.v0.bak.
    const qint64 version =
        found && std::holds_alternative<qint64>(*found) ? std::get<qint64>(*found) : 0;
    // Only an equal version is taken; a file from a newer layout is moved aside just like an older
    // one.
    if (version == CONFIG_VERSION) {
        _document = std::move(*parsed);
        return;
    }
    const QString backup =
        free_backup_name(backup_base(_config_path, QStringLiteral("v%1").arg(version)));
    move_aside(_config_path, backup);
    LOG().warning(QStringLiteral("%1 has layout version %2, not %3; moved it to %4 and using the "
                                 "default settings")
                      .arg(_config_path)
                      .arg(version)
                      .arg(CONFIG_VERSION)
                      .arg(backup));
}

QString Config::version() const {
    return app_version.to_text();
}

// Returns a copy, so the caller can use the value after the lock is released.
std::optional<TomlValue> Config::get(const QString& section, const QString& key) const {
    std::lock_guard lock(_mutex);
    return _document.get(section, key);
}

// Takes no lock itself, since the other get does. The fallback covers only a missing key; a value
// of an unexpected type is returned as it is.
TomlValue Config::get(const QString& section, const QString& key, const TomlValue& fallback) const {
    return get(section, key).value_or(fallback);
}

// Changes the document in memory only. It can throw TomlEditError, which mp4box_path catches for
// its own call.
void Config::set(const QString& section, const QString& key, const TomlValue& value) {
    std::lock_guard lock(_mutex);
    _document.set(section, key, value);
}

void Config::save() {
    std::lock_guard lock(_mutex);
    save_locked();
}

// The caller must already hold _mutex, as save, add_title and remove_title do.
void Config::save_locked() {
    QSaveFile file(_config_path);
    // QSaveFile writes to a temporary file and commit puts it in place, so a failed open or a
    // short write leaves the previous settings file whole. The order of the conditions is the
    // order of the steps.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(_document.text()) != _document.text().size() || !file.commit())
        throw QuillaneError(QStringLiteral("Cannot save the settings to %1: %2")
                                .arg(_config_path, file.errorString()));
}

// An empty string that is present is returned as such, not replaced by the fallback; output_name
// has its own test for that.
QString Config::get_text(const QString& section, const QString& key,
                         const QString& fallback) const {
    const auto value = get(section, key);
    return value && std::holds_alternative<QString>(*value) ? std::get<QString>(*value) : fallback;
}

// Upper-casing accepts a hand-written "info"; an unknown name falls back to INFO.
LogLevel Config::log_level() const {
    const QString name = get_text(kGeneral, QStringLiteral("log_level"), QStringLiteral("INFO"));
    return log_level_from_name(name.toUpper()).value_or(LogLevel::INFO);
}

void Config::set_log_level(LogLevel level) {
    set(kGeneral, QStringLiteral("log_level"), log_level_display(level));
}

QString Config::theme() const {
    return get_text(kGeneral, QStringLiteral("theme"), QStringLiteral("Auto"));
}

void Config::set_theme(const QString& theme) {
    set(kGeneral, QStringLiteral("theme"), theme);
}

// Not const, because a program found on the PATH is remembered in the document. It is not saved
// here, so it reaches the file only with the next save.
QString Config::mp4box_path() {
    const QString stored = get_text(kGeneral, QStringLiteral("mp4box_path"), QString());
    // A stored path that no longer exists is passed over, so a moved program is searched for
    // again.
    if (!stored.isEmpty() && QFileInfo::exists(stored))
        return stored;
    QString found = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
    // Both spellings are tried because file names are case-sensitive on many systems.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("MP4Box"));
    // The bare name is returned but not stored, so the next call searches again and can find a
    // program installed meanwhile.
    if (found.isEmpty())
        return QStringLiteral("mp4box");
    try {
        set(kGeneral, QStringLiteral("mp4box_path"), found);
    } catch (const TomlEditError& e) {
        // The engine still gets the path; only remembering it failed.
        LOG().warning(e.message());
    }
    return found;
}

void Config::set_mp4box_path(const QString& path) {
    set(kGeneral, QStringLiteral("mp4box_path"), path);
}

bool Config::output_add_and_clear() const {
    const auto value = get(kOutput, QStringLiteral("add_and_clear"));
    return value && std::holds_alternative<bool>(*value) ? std::get<bool>(*value) : true;
}

void Config::set_output_add_and_clear(bool value) {
    set(kOutput, QStringLiteral("add_and_clear"), value);
}

// A value of another type counts as missing: add_and_clear = "yes" is a string, so a caller gets
// its fallback.
bool Config::get_bool(const QString& section, const QString& key, bool fallback) const {
    const auto value = get(section, key);
    return value && std::holds_alternative<bool>(*value) ? std::get<bool>(*value) : fallback;
}

// The default document has no such key, so this is false until it is set.
bool Config::output_start_on_add() const {
    return get_bool(kOutput, QStringLiteral("start_on_add"), false);
}

void Config::set_output_start_on_add(bool value) {
    set(kOutput, QStringLiteral("start_on_add"), value);
}

// An empty name is treated like a missing one, so callers get a usable template in either case.
QString Config::output_name() const {
    const auto value = get(kOutput, QStringLiteral("name"));
    return value && std::holds_alternative<QString>(*value) && !std::get<QString>(*value).isEmpty()
               ? std::get<QString>(*value)
               : DEFAULT_OUTPUT_NAME;
}

bool Config::output_notify_finished() const {
    return get_bool(kOutput, QStringLiteral("notify_finished"), true);
}

void Config::set_output_notify_finished(bool value) {
    set(kOutput, QStringLiteral("notify_finished"), value);
}

// At least 1, because std::clamp needs an upper bound that is not below its lower bound of 1.
int Config::max_jobs_at_once() {
    return std::max(1, QThread::idealThreadCount());
}

int Config::output_jobs_at_once() const {
    const auto value = get(kOutput, QStringLiteral("jobs_at_once"));
    if (!value || !std::holds_alternative<qint64>(*value))
        return 1;
    // Clamped as a 64-bit number and only then narrowed, so a huge value cannot wrap round: with 8
    // cores, 5000000000 gives 8 and 0 gives 1.
    return int(std::clamp<qint64>(std::get<qint64>(*value), 1, max_jobs_at_once()));
}

// Limited on writing as well as on reading, since the file may move to a machine with fewer cores.
// Stored as qint64, the only type the getter accepts.
void Config::set_output_jobs_at_once(int count) {
    set(kOutput, QStringLiteral("jobs_at_once"), qint64(std::clamp(count, 1, max_jobs_at_once())));
}

// The geometry is raw bytes, which a TOML string cannot hold, so it is stored as Base64. With
// nothing stored the result is an empty array.
QByteArray Config::window_geometry() const {
    return QByteArray::fromBase64(
        get_text(kWindow, QStringLiteral("geometry"), QString()).toLatin1());
}

void Config::set_window_geometry(const QByteArray& geometry) {
    set(kWindow, QStringLiteral("geometry"), QString::fromLatin1(geometry.toBase64()));
}

// An absent value is kept apart from 0, which is an index like any other.
std::optional<int> Config::window_page() const {
    const auto value = get(kWindow, QStringLiteral("page"));
    if (!value || !std::holds_alternative<qint64>(*value))
        return std::nullopt;
    return int(std::get<qint64>(*value));
}

void Config::set_window_page(int index) {
    set(kWindow, QStringLiteral("page"), qint64(index));
}

QStringList Config::get_titles(const QString& section) const {
    const auto value = get(section, kPresetTitles);
    return value && std::holds_alternative<QStringList>(*value) ? std::get<QStringList>(*value)
                                                                : QStringList();
}

QStringList Config::audio_preset_titles() const {
    return get_titles(kAudio);
}
QStringList Config::subtitle_preset_titles() const {
    return get_titles(kSubtitle);
}

void Config::set_audio_preset_titles(const QStringList& titles) {
    set(kAudio, kPresetTitles, titles);
}

void Config::set_subtitle_preset_titles(const QStringList& titles) {
    set(kSubtitle, kPresetTitles, titles);
}

// One lock covers reading, changing and saving, so two threads adding titles cannot lose one of
// them. It reads _document directly because get would lock the same mutex again.
bool Config::add_title(const QString& section, const QString& title) {
    // Trimming serves only this test; the title is stored as given, so " A" and "A" are two
    // titles.
    if (title.trimmed().isEmpty())
        return false;
    std::lock_guard lock(_mutex);
    const auto value = _document.get(section, kPresetTitles);
    QStringList titles = value && std::holds_alternative<QStringList>(*value)
                             ? std::get<QStringList>(*value)
                             : QStringList();
    // A duplicate returns false before anything is changed or written.
    if (titles.contains(title))
        return false;
    titles.append(title);
    _document.set(section, kPresetTitles, titles);
    save_locked();
    return true;
}

bool Config::remove_title(const QString& section, const QString& title) {
    std::lock_guard lock(_mutex);
    const auto value = _document.get(section, kPresetTitles);
    if (!value || !std::holds_alternative<QStringList>(*value))
        return false;
    QStringList titles = std::get<QStringList>(*value);
    // removeOne takes out the first equal title only. If there is none, the file is not written.
    if (!titles.removeOne(title))
        return false;
    _document.set(section, kPresetTitles, titles);
    save_locked();
    return true;
}

bool Config::add_audio_preset_title(const QString& t) {
    return add_title(kAudio, t);
}
bool Config::remove_audio_preset_title(const QString& t) {
    return remove_title(kAudio, t);
}
bool Config::add_subtitle_preset_title(const QString& t) {
    return add_title(kSubtitle, t);
}
bool Config::remove_subtitle_preset_title(const QString& t) {
    return remove_title(kSubtitle, t);
}

// The static locals are built once, on the first call, even if several threads arrive together,
// and in the order written.
Config& Conf() {
    // The directories are decided first, so a .env file never changes where they are.
    static const bool env_loaded =
        (runtime_dirs(), load_nearest_dotenv(QDir::currentPath()).has_value());
    (void)env_loaded;
    // Building it reads the file and may throw; a static whose construction throws is tried again
    // at the next call.
    static Config config(QDir(CONFIG_DIR()).filePath(QStringLiteral("config.toml")));
    return config;
}

} // namespace quillane
