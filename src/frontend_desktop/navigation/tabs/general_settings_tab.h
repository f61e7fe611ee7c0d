#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace quillane {

class CustomComboBox;
class PresetTitleEditor;

// The "General" sub-page of the settings page. The controls hold pending edits that only
// "Save Settings" writes to config.toml; a picked theme is applied at once (but not saved).
class GeneralSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsTab(QWidget* parent = nullptr);

    CustomComboBox* theme_combo;
    CustomComboBox* log_level_combo;
    QToolButton* log_level_open_dir_btn;
    QLineEdit* mp4box_line_edit;
    QToolButton* mp4box_browse_btn;
    // The first line of the MP4Box's -version, or why the path is not MP4Box.
    QLabel* mp4box_version_label;
    QCheckBox* start_on_add_check;
    QCheckBox* notify_finished_check;
    // How many queued jobs run side by side, 1 to the number of processor cores.
    QSpinBox* jobs_at_once_spin;
    PresetTitleEditor* audio_titles_editor;
    PresetTitleEditor* subtitle_titles_editor;
    QPushButton* save_btn;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void save_settings();
    // Refills both editors from the store, dropping unsaved edits in them.
    void reload_preset_titles();

private:
    QWidget* _build_content();
    void _load_from_config();
    void _open_log_dir();
    void _browse_mp4box();
    // Shows the path; its version is read once the page is seen (at once when it is).
    void _show_mp4box(const QString& path);
    // Reads the version of the path shown, on a thread of its own.
    void _check_mp4box();
    bool _mp4box_checked = false;
    // Counts the version checks started, so that only the last one is shown.
    quint64 _mp4box_checks = 0;
};

} // namespace quillane
