/*
 * Builds a scrolling form of settings, fills it from Conf() and writes it back in one go when Save
 * is pressed. Construction has a fixed order: _build_content creates the controls,
 * _load_from_config sets them, and only then are the theme and global signals connected. A
 * successful save emits preset_titles_updated, which comes back to this page as a refill of the
 * title editors and a status message. The MP4Box path also has its version read by a background
 * worker, put off until the page is visible and numbered so that a late answer for an older path
 * is ignored.
 */
#include "frontend_desktop/navigation/tabs/general_settings_tab.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/process/mp4box_check.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/utils/mp4box_locator.h"
#include "frontend_desktop/utils/open_explorer.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/preset_title_editor.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr QSize TOOL_ICON_SIZE{20, 20};
constexpr int EDITOR_MIN_HEIGHT = 200;
constexpr int SAVED_TIP_MS = 2000;
constexpr int SAVE_BUTTON_SPACING = 6;
const QMargins SEPARATOR_MARGINS{10, 10, 10, 10};
constexpr int PRESET_COLUMN_SPACING = 20;
// Sets only the order shown in the combo. Each level travels as item data and is looked up by
// value, so reordering this list does not change what is saved.
constexpr LogLevel ALL_LOG_LEVELS[] = {LogLevel::DEBUG, LogLevel::INFO, LogLevel::WARNING,
                                       LogLevel::ERROR, LogLevel::CRITICAL};

CustomComboBox* pick_only_combo() {
    return new CustomComboBox({.completer = false, .disable_mouse_wheel = true});
}

QToolButton* icon_tool_button(const QString& icon) {
    auto* button = new QToolButton;
    IconThemeSwap().register_widget(button, icon, TOOL_ICON_SIZE);
    return button;
}

// The row has no parent yet; the caller must add it to a layout, which then takes it over together
// with both widgets. The stretch factor of 1 gives the first widget all spare width.
QHBoxLayout* row_of(QWidget* stretched, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(stretched, 1);
    row->addWidget(button);
    return row;
}

QLabel* buddy_label(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label_field(label, field);
    return label;
}

// Rich text is set explicitly because the hints carry italic markup. Disabling the label only
// draws it in the greyed colours of inactive text.
QLabel* hint_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setEnabled(false);
    return label;
}

// The title serves twice, as the heading above the editor and as the editor's own list name. The
// returned column still needs a parent layout.
QVBoxLayout* preset_column(const QString& title, const QString& hint, PresetTitleEditor* editor) {
    editor->set_list_name(title);
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(title));
    column->addWidget(hint_label(hint));
    column->addWidget(editor, 1);
    return column;
}
} // namespace

GeneralSettingsTab::GeneralSettingsTab(QWidget* parent) : QWidget(parent) {
    auto* scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: the page scrolls to the control that has the focus.
    scroll_area->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the content widget, which _build_content returns without
    // a parent.
    scroll_area->setWidget(_build_content());

    save_btn = new QPushButton(QStringLiteral("Save Settings"));
    connect(save_btn, &QPushButton::clicked, this, &GeneralSettingsTab::save_settings);
    auto* save_row = new QHBoxLayout;
    save_row->addStretch();
    save_row->addWidget(save_btn);
    save_row->addSpacing(SAVE_BUTTON_SPACING);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_area);
    layout->addLayout(save_row);
    layout->addSpacing(SAVE_BUTTON_SPACING);

    _load_from_config();
    // Only now, so that filling the box above changes no theme.
    connect(theme_combo, &QComboBox::currentTextChanged, this,
            [](const QString& theme) { apply_theme(theme); });
    // Any emitter of this signal triggers the refill, including this page's own save_settings.
    connect(&GSigs(), &GlobalSignals::preset_titles_updated, this,
            &GeneralSettingsTab::reload_preset_titles);
    connect(&GSigs(), &GlobalSignals::mp4box_path_changed, this, &GeneralSettingsTab::_show_mp4box);
}

// Assigns the control members except save_btn, so it must run before _load_from_config, which uses
// them without checks.
QWidget* GeneralSettingsTab::_build_content() {
    theme_combo = pick_only_combo();
    theme_combo->addItems(
        {QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});

    log_level_combo = pick_only_combo();
    // The level is kept as an int beside its display text; save_settings casts it back and
    // _load_from_config searches for it.
    for (LogLevel level : ALL_LOG_LEVELS)
        log_level_combo->addItem(log_level_display(level), int(level));
    log_level_open_dir_btn = icon_tool_button(QStringLiteral("ph.eye"));
    log_level_open_dir_btn->setToolTip(QStringLiteral("Open Log Directory"));
    log_level_open_dir_btn->setAccessibleName(log_level_open_dir_btn->toolTip());
    connect(log_level_open_dir_btn, &QToolButton::clicked, this,
            &GeneralSettingsTab::_open_log_dir);

    mp4box_line_edit = new QLineEdit;
    mp4box_line_edit->setReadOnly(true);
    mp4box_browse_btn = icon_tool_button(QStringLiteral("ph.file-arrow-up"));
    mp4box_browse_btn->setCursor(Qt::PointingHandCursor);
    mp4box_browse_btn->setToolTip(QStringLiteral("Browse for MP4Box"));
    mp4box_browse_btn->setAccessibleName(mp4box_browse_btn->toolTip());
    connect(mp4box_browse_btn, &QToolButton::clicked, this, &GeneralSettingsTab::_browse_mp4box);
    mp4box_version_label = new QLabel;
    mp4box_version_label->setWordWrap(true);
    mp4box_version_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    start_on_add_check = new QCheckBox(QStringLiteral("Start the queue when a job is added"));
    notify_finished_check = new QCheckBox(QStringLiteral("Notify me when the queue has finished"));
    jobs_at_once_spin = new QSpinBox;
    jobs_at_once_spin->setRange(1, Config::max_jobs_at_once());
    jobs_at_once_spin->setToolTip(
        QStringLiteral("How many queued jobs run at the same time (up to one per processor core); "
                       "a change reaches a running queue when one of its jobs ends"));

    audio_titles_editor = new PresetTitleEditor;
    audio_titles_editor->setMinimumHeight(EDITOR_MIN_HEIGHT);
    subtitle_titles_editor = new PresetTitleEditor;
    subtitle_titles_editor->setMinimumHeight(EDITOR_MIN_HEIGHT);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(buddy_label(QStringLiteral("Theme"), theme_combo));
    layout->addWidget(theme_combo);
    layout->addWidget(buddy_label(QStringLiteral("Log Level"), log_level_combo));
    layout->addLayout(row_of(log_level_combo, log_level_open_dir_btn));
    layout->addWidget(buddy_label(QStringLiteral("Mp4Box Path"), mp4box_line_edit));
    layout->addLayout(row_of(mp4box_line_edit, mp4box_browse_btn));
    layout->addWidget(mp4box_version_label);
    layout->addWidget(new QLabel(QStringLiteral("Queue")));
    layout->addWidget(start_on_add_check);
    layout->addWidget(notify_finished_check);
    layout->addWidget(buddy_label(QStringLiteral("Jobs at once"), jobs_at_once_spin));
    // The trailing stretch takes the spare width, so the spin box keeps its natural size instead
    // of spanning the page.
    auto* jobs_row = new QHBoxLayout;
    jobs_row->addWidget(jobs_at_once_spin);
    jobs_row->addStretch();
    layout->addLayout(jobs_row);
    layout->addWidget(build_h_line(SEPARATOR_MARGINS));
    // Side by side: stacked, the two editors alone would make the page scroll at the default size.
    auto* presets = new QHBoxLayout;
    presets->addLayout(preset_column(
        QStringLiteral("Audio Preset Titles"),
        QStringLiteral("<i>Quick-access titles for audio tracks (e.g., 'Commentary', 'Director's "
                       "Commentary')</i>"),
        audio_titles_editor));
    presets->addSpacing(PRESET_COLUMN_SPACING);
    presets->addLayout(preset_column(
        QStringLiteral("Subtitle Preset Titles"),
        QStringLiteral("<i>Quick-access titles for subtitle tracks (e.g., 'SDH', 'Forced', 'Signs "
                       "& Songs')</i>"),
        subtitle_titles_editor));
    layout->addLayout(presets);
    layout->addStretch();
    return content;
}

// Runs during construction, while the page is not visible, so the MP4Box path is shown here but
// its version check waits for the first show event.
void GeneralSettingsTab::_load_from_config() {
    Config& conf = Conf();
    // MatchFixedString ignores case, so "dark" finds the entry "Dark" at index 2. An unknown name
    // gives -1 and leaves the combo's selection alone.
    const int theme_index =
        theme_combo->findText(conf.theme(), Qt::MatchFixedString); // "dark" written by hand
    if (theme_index >= 0)
        theme_combo->setCurrentIndex(theme_index);
    log_level_combo->setCurrentIndex(log_level_combo->findData(int(conf.log_level())));
    _show_mp4box(conf.mp4box_path());
    start_on_add_check->setChecked(conf.output_start_on_add());
    notify_finished_check->setChecked(conf.output_notify_finished());
    // A spin box clamps to its range: with a maximum of 8, a value of 12 would show as 8, and the
    // next save would hand 8 to the config.
    jobs_at_once_spin->setValue(conf.output_jobs_at_once());
    audio_titles_editor->set_titles(conf.audio_preset_titles());
    subtitle_titles_editor->set_titles(conf.subtitle_preset_titles());
}

// Hands every control's value to the config first and writes once at the end, so the settings go
// to disk together. The MP4Box path is taken as shown, whether or not its version check has
// answered.
void GeneralSettingsTab::save_settings() {
    Config& conf = Conf();
    conf.set_theme(theme_combo->currentText());
    conf.set_log_level(LogLevel(log_level_combo->currentData().toInt()));
    conf.set_mp4box_path(mp4box_line_edit->text());
    conf.set_output_start_on_add(start_on_add_check->isChecked());
    conf.set_output_notify_finished(notify_finished_check->isChecked());
    conf.set_output_jobs_at_once(jobs_at_once_spin->value());
    conf.set_audio_preset_titles(audio_titles_editor->get_titles());
    conf.set_subtitle_preset_titles(subtitle_titles_editor->get_titles());
    // A failure to write is reported as an unhandled error, caught here: an exception passing
    // through Qt's signal delivery skips Qt's clean-up (the sanitizer build sees the leak). The
    // pages are then not told, as nothing new was stored.
    try {
        conf.save();
    } catch (...) {
        report_unhandled_exception(QStringLiteral("Raised while saving the settings."));
        return;
    }
    // Reached only when the write succeeded. The success message is not shown here: it comes from
    // reload_preset_titles, which this signal calls.
    emit GSigs().preset_titles_updated();
}

// The status message belongs to the signal rather than to the Save button, so it appears each time
// the signal is emitted.
void GeneralSettingsTab::reload_preset_titles() {
    audio_titles_editor->set_titles(Conf().audio_preset_titles());
    subtitle_titles_editor->set_titles(Conf().subtitle_preset_titles());
    emit GSigs().main_window_update_status_tip(QStringLiteral("Settings saved successfully"),
                                               SAVED_TIP_MS);
}

void GeneralSettingsTab::_open_log_dir() {
    // The folder may not exist yet, so it is created before it is opened; mkpath does nothing when
    // it is already there.
    const QString folder = QFileInfo(LOG().log_file()).absolutePath();
    QDir().mkpath(folder);
    open_explorer(folder);
}

void GeneralSettingsTab::_browse_mp4box() {
    // An empty result means no file was chosen, and the shown path stays. A chosen path is only a
    // pending edit until the settings are saved.
    const QString chosen = choose_mp4box_file(this, QStringLiteral("Select MP4Box Executable"));
    if (!chosen.isEmpty())
        _show_mp4box(chosen);
}

// Showing the page again with an unchanged path starts no new check, as the flag stays set. A path
// changed while the page was hidden has cleared it, so the next show checks that path.
void GeneralSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_mp4box_checked)
        _check_mp4box();
}

// The text must be set before the check starts, because _check_mp4box reads the path from the line
// edit. Clearing the flag covers the hidden page: showEvent then picks the check up.
void GeneralSettingsTab::_show_mp4box(const QString& path) {
    mp4box_line_edit->setText(path);
    mp4box_version_label->setText(QStringLiteral("Checking MP4Box..."));
    _mp4box_checked = false;
    if (isVisible())
        _check_mp4box();
}

void GeneralSettingsTab::_check_mp4box() {
    // Set at the start, not on the answer, so that another show event during a slow check does not
    // launch a second one.
    _mp4box_checked = true;
    const QString path = mp4box_line_edit->text();
    // Off the interface thread: the program may take its time to answer, or never answer.
    const quint64 check = ++_mp4box_checks;
    // The path is captured by value, so the worker's thread never touches the line edit.
    auto* worker = new GeneralWorker(this, [path] { return check_mp4box(path); });
    // With this page as context, the handler runs in the page's own thread, where the label may be
    // changed, and is disconnected if the page is destroyed. Example: path A starts check 1, then
    // path B starts check 2; when the answer for A arrives, 1 differs from 2 and it is dropped.
    connect(worker, &GeneralWorker::job_finished, this, [this, check](const QVariant& result) {
        if (check != _mp4box_checks)
            return; // the path changed meanwhile; its own check reports
        // A check that ran to its end can still say no: the label then shows the reason in place
        // of a version.
        const Mp4boxCheck answer = result.value<Mp4boxCheck>();
        mp4box_version_label->setText(answer.is_mp4box() ? answer.version : answer.reason);
    });
    // Taken when the check itself failed to run through; the same number test keeps an old failure
    // from covering a newer answer.
    connect(worker, &GeneralWorker::job_failed, this, [this, check](const QString& message) {
        if (check == _mp4box_checks)
            mp4box_version_label->setText(message);
    });
    // The worker is freed only after its thread has ended, since destroying a running QThread
    // aborts the program.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Started last, with all connections in place, so that even an immediate answer is received.
    worker->start();
}

} // namespace quillane
