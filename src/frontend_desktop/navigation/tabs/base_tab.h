#pragma once

#include "core/media/media_info.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

namespace quillane {

// What every input page shares: the file entry with its open and reset buttons, the language,
// title and delay fields, the Default and Forced boxes and the MediaInfo tree; taking a file by
// drop or dialog; inspecting it with MediaInfo on a background thread while the main window is
// busy; applying the report through the page's loaders; the two-click reset; the title menu.
//
// Pages hide or replace controls and append to content_layout; the base never asks which
// controls are visible.
class BaseTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int RESET_CONFIRM_MS = 3000;
    static inline const QString DEFAULT_DIALOG_FILTER = QStringLiteral("Media Files (*)");

    explicit BaseTab(const QString& file_dialog_filters = DEFAULT_DIALOG_FILTER,
                     const QStringList& dnd_extensions = {QStringLiteral("*")},
                     QWidget* parent = nullptr);
    ~BaseTab() override;

    // Whether the page contributes to a job.
    virtual bool is_tab_ready() const = 0;
    // Whether the report of the file taken last is still awaited.
    bool is_inspecting() const { return _inspecting; }
    // Back to the empty page; a report still awaited is dropped when it arrives. Overriding
    // forms call this one first.
    Q_INVOKABLE virtual void reset_tab();

    // Enables the main window again, hides the busy indicator and clears the status text.
    static void end_busy_state();

    // Takes the first of the paths (made absolute, links resolved) and inspects it. Called by the
    // drop targets, the file dialog and the track containers' video import.
    virtual void _handle_dropped_file(const QStringList& paths);
    void _open_file_dialog();

    // The title menu of the audio and subtitle pages: save or remove the combo's trimmed text
    // as a preset, and "Manage Presets...". Needs no page state.
    using TitleCallback = std::function<void(const QString& title)>;
    static QMenu* build_title_context_menu(QComboBox* combo, const QStringList& titles,
                                           const TitleCallback& remove_cb,
                                           const TitleCallback& add_cb, QWidget* parent);
    static void _show_title_context_menu(QWidget* widget, QComboBox* combo, const QPoint& pos,
                                         const QStringList& titles, const TitleCallback& remove_cb,
                                         const TitleCallback& add_cb);

    DNDPlainTextEdit* input_entry;
    DNDPushButton* open_file_btn;
    QPushButton* reset_tab_btn;
    QLabel* lang_lbl;
    CustomComboBox* lang_combo;
    QLabel* title_lbl;
    CustomComboBox* title_combo;
    QLabel* delay_lbl;
    QSpinBox* delay_spinbox;
    QCheckBox* default_checkbox;
    QCheckBox* forced_checkbox;
    // Subtitle pages only.
    QCheckBox* hearing_impaired_checkbox;
    QLabel* media_info_tree_lbl;
    QTreeWidget* media_info_tree;
    QVBoxLayout* content_layout;

protected:
    // Starts the background inspection of an absolute path: busy window, then tab_loaded.
    void _inspect_file(const QString& path);
    // Takes a stored job's file as a drop would (without resolving it again), and once its report
    // has been applied (or could not be read) calls `apply`, which sets the page's fields from
    // the stored state. A file taken meanwhile drops `apply`.
    void _load_file_then(const QString& path, std::function<void()> apply);
    // While a stored state waits for its file's report: pages then skip what only a new file
    // asks for (the video page's track import and output proposal).
    bool _loading_stored_state() const { return bool(_apply_after_report); }
    // Every form ends with _parse_file_done().
    virtual void _on_media_info_finished(const MediaInfoResult& result);
    void _on_media_info_failed(const QString& message);
    void _update_ui(const MediaInfoReport& media_info, const QString& file_path);
    void _parse_file_done();

    void _reset_tab_clicked();
    void _stop_reset_timer();

    virtual void _load_media_info_into_tree(const MediaInfoReport& media_info) = 0;
    virtual void _load_language(const MediaInfoReport& media_info) = 0;
    virtual void _load_title(const MediaInfoReport& media_info) = 0;
    virtual void _load_delay(const MediaInfoReport& media_info, const QString& file_path) = 0;
    virtual void _load_default_flag(const MediaInfoReport&) {}
    virtual void _load_forced_flag(const MediaInfoReport&) {}

    // The tree rows of one track.
    void _fill_tree_from_track(const MediaInfoTrack* track);

    // Completion handlers run while the main window is still disabled; a window child of a
    // disabled widget is disabled too, so these enable the box or dialog before it runs.
    void _show_message(QMessageBox::Icon icon, const QString& title, const QString& text);
    int _exec_dialog(QDialog& dialog);

private:
    QWidget* _build_input_row();
    void _build_fields();
    void _receive_result(quint64 inspection, const QVariant& result);
    void _receive_failure(quint64 inspection, const QString& message);

    QString _file_dialog_filters;
    QStringList _dnd_extensions;
    QTimer* _reset_timer;
    // Numbers the inspections: only the report of the file taken last is applied.
    quint64 _inspection_count = 0;
    std::function<void()> _apply_after_report;
    quint64 _apply_for_inspection = 0;
    void _run_apply_after_report(quint64 inspection);
    bool _inspecting = false;
};

// A page that exports a state record of type State (VideoState, AudioState, ...).
template <class State> class BaseTabOf : public BaseTab {
public:
    using BaseTab::BaseTab;
    // The page's record when it is ready, else nothing.
    virtual std::optional<State> export_state() const = 0;
};

} // namespace quillane
