#pragma once

#include "core/logger.h"
#include "core/settings/toml_document.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace quillane {

// The user's settings in config.toml. One lock serialises every access to the document and
// save(), since the mux engine reads mp4box_path on its worker thread. Setters change only the
// document in memory; save() writes it.
class Config {
public:
    static constexpr int CONFIG_VERSION = 1;

    // Loads config_path (creating its folder). A file of another layout version is moved to
    // "<name>.v<version>.bak", a file that is not valid UTF-8 TOML to "<name>.invalid.bak"
    // (an error is logged); either way the run goes on with the defaults. A taken backup name
    // gets the next free ".1", ".2", ... suffix.
    explicit Config(const QString& config_path);

    const QString& config_path() const { return _config_path; }
    // What loading had to set aside (a file that is not valid TOML), for the user to see once.
    const std::optional<QString>& load_problem() const { return _load_problem; }
    QString version() const;

    std::optional<TomlValue> get(const QString& section, const QString& key) const;
    TomlValue get(const QString& section, const QString& key, const TomlValue& fallback) const;
    void set(const QString& section, const QString& key, const TomlValue& value);
    // Replaces the file atomically; throws QuillaneError when it cannot be written.
    void save();

    LogLevel log_level() const;
    void set_log_level(LogLevel level);
    QString theme() const;
    void set_theme(const QString& theme);
    // The stored path when it exists; otherwise the first "mp4box" or "MP4Box" on the PATH,
    // which is then kept in memory; otherwise the bare name "mp4box".
    QString mp4box_path();
    void set_mp4box_path(const QString& path);
    bool output_add_and_clear() const;
    void set_output_add_and_clear(bool value);
    // [output] start_on_add: start the queue when a job is added (default off).
    bool output_start_on_add() const;
    void set_output_start_on_add(bool value);
    // [output] notify_finished: tell the desktop when the queue has run out of jobs (default on).
    // The batch's output name template ([output] name; see batch/output_name.h).
    QString output_name() const;
    bool output_notify_finished() const;
    void set_output_notify_finished(bool value);
    // [output] jobs_at_once: how many queued jobs run side by side, 1 (the default) to
    // max_jobs_at_once(); a stored value that is no whole number counts as 1, one out of range
    // as the nearest bound.
    int output_jobs_at_once() const;
    void set_output_jobs_at_once(int count);
    // The number of processor cores: more MP4Box runs than that only share them.
    static int max_jobs_at_once();
    // [window] geometry and page: the main window as it was last closed (Qt's saved geometry,
    // base64; the page's index). Empty and absent until first stored.
    QByteArray window_geometry() const;
    void set_window_geometry(const QByteArray& geometry);
    std::optional<int> window_page() const;
    void set_window_page(int index);
    QStringList audio_preset_titles() const;
    void set_audio_preset_titles(const QStringList& titles);
    QStringList subtitle_preset_titles() const;
    void set_subtitle_preset_titles(const QStringList& titles);

    // These save the file themselves and return whether the list changed.
    bool add_audio_preset_title(const QString& title);
    bool remove_audio_preset_title(const QString& title);
    bool add_subtitle_preset_title(const QString& title);
    bool remove_subtitle_preset_title(const QString& title);

    // The text of a fresh settings file.
    static QByteArray default_document();

private:
    void load();
    QString get_text(const QString& section, const QString& key, const QString& fallback) const;
    bool get_bool(const QString& section, const QString& key, bool fallback) const;
    QStringList get_titles(const QString& section) const;
    bool add_title(const QString& section, const QString& title);
    bool remove_title(const QString& section, const QString& title);
    void save_locked();

    const QString _config_path;
    mutable std::mutex _mutex;
    TomlDocument _document;
    std::optional<QString> _load_problem;
};

// The process's settings: CONFIG_DIR/config.toml, created on first use after the nearest .env
// file has been loaded into the environment.
Config& Conf();

} // namespace quillane
