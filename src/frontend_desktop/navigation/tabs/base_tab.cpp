/*
 * Carries an input file from drop, dialog or stored state to filled-in controls. The path goes
 * into the entry, a worker thread inspects the file, and the answer comes back through
 * _receive_result or _receive_failure to the handlers that fill the page. _inspection_count
 * numbers the requests, and an answer whose number is no longer the latest is dropped. The main
 * window is made busy when an inspection starts and released through end_busy_state. An action
 * given to _load_file_then waits until its own inspection has been handled.
 */
#include "frontend_desktop/navigation/tabs/base_tab.h"

#include "core/logger.h"
#include "core/prefill/input_path.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/language_combo_box.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillane {

namespace {
const QString OPEN_FILE_TIP = QStringLiteral("Open file...");
const QString CONFIRM_TEXT = QStringLiteral("Confirm?");
constexpr QSize BUTTON_ICON_SIZE{24, 24};
// Bounds the delay both ways, in milliseconds: just under 1000 seconds early or late.
constexpr int DELAY_LIMIT = 999999;
// Low enough that the audio page, the tallest, fits the default window without a page scroll
// bar beside the tree's own.
constexpr int TREE_MIN_HEIGHT = 300;

// The delay box must let the wheel scroll the page instead of changing the delay.
class WheelBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        // Ignored and filtered: Qt hands the event on to the parents, so the page scrolls.
        cancel_scroll_event(static_cast<QWheelEvent*>(event));
        return true;
    }
};

const QString RESET_NAME = QStringLiteral("Reset tab");

// Icon-only buttons are named by their action for assistive technology.
QPushButton* icon_button(QPushButton* button, const QString& tool_tip, const QString& icon) {
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tool_tip);
    button->setAccessibleName(tool_tip);
    IconThemeSwap().register_widget(button, icon, BUTTON_ICON_SIZE);
    return button;
}
} // namespace

BaseTab::BaseTab(const QString& file_dialog_filters, const QStringList& dnd_extensions,
                 QWidget* parent)
    : QWidget(parent), _file_dialog_filters(file_dialog_filters), _dnd_extensions(dnd_extensions) {
    // The running timer is itself the "waiting for confirmation" state of the reset button; no
    // separate flag is kept. When it runs out, the button goes back to its icon.
    _reset_timer = new QTimer(this);
    _reset_timer->setSingleShot(true);
    _reset_timer->setInterval(RESET_CONFIRM_MS);
    connect(_reset_timer, &QTimer::timeout, this, &BaseTab::_stop_reset_timer);

    auto* content = new QWidget;
    // Must exist before _build_fields, which appends its controls to this layout below the input
    // row.
    content_layout = new QVBoxLayout(content);
    content_layout->addWidget(_build_input_row());
    _build_fields();

    auto* scroll_area = new QScrollArea(this);
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: the page scrolls to the control that has the focus.
    scroll_area->setFocusPolicy(Qt::NoFocus);
    // content is created without a parent; the scroll area takes ownership here.
    scroll_area->setWidget(content);
    auto* page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->addWidget(scroll_area);
}

BaseTab::~BaseTab() = default;

QWidget* BaseTab::_build_input_row() {
    input_entry = new DNDPlainTextEdit;
    // Typing is blocked, so each path shown has come through code that also starts its inspection.
    input_entry->setReadOnly(true);
    input_entry->setPlaceholderText(OPEN_FILE_TIP);
    input_entry->setToolTip(OPEN_FILE_TIP);
    input_entry->setAccessibleName(QStringLiteral("Input file"));
    input_entry->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    input_entry->set_extensions(_dnd_extensions);
    connect(input_entry, &DNDPlainTextEdit::dropped, this, &BaseTab::_handle_dropped_file);

    open_file_btn = new DNDPushButton;
    icon_button(open_file_btn, QStringLiteral("Open file"), QStringLiteral("ph.file-arrow-up"));
    open_file_btn->set_extensions(_dnd_extensions);
    connect(open_file_btn, &DNDPushButton::dropped, this, &BaseTab::_handle_dropped_file);
    connect(open_file_btn, &QPushButton::clicked, this, &BaseTab::_open_file_dialog);
    // Only the page shown answers: a shortcut of a hidden widget does not fire.
    auto* open_shortcut = new QShortcut(QKeySequence::Open, this);
    connect(open_shortcut, &QShortcut::activated, this, &BaseTab::_open_file_dialog);

    reset_tab_btn = icon_button(new QPushButton, RESET_NAME, QStringLiteral("ph.trash"));
    connect(reset_tab_btn, &QPushButton::clicked, this, &BaseTab::_reset_tab_clicked);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(open_file_btn);
    buttons->addWidget(reset_tab_btn);
    auto* row = new QWidget;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->addWidget(input_entry);
    row_layout->addLayout(buttons);
    return row;
}

void BaseTab::_build_fields() {
    lang_lbl = new QLabel(QStringLiteral("Language"));
    lang_combo = get_language_combo_box();
    title_lbl = new QLabel(QStringLiteral("Title"));
    title_combo = new CustomComboBox({.completer = true,
                                      .completer_strict = false,
                                      .max_items = 10,
                                      .disable_mouse_wheel = true});
    title_combo->lineEdit()->setPlaceholderText(QStringLiteral("Enter title..."));
    delay_lbl = new QLabel(QStringLiteral("Delay (ms)"));
    delay_spinbox = new QSpinBox;
    delay_spinbox->setRange(-DELAY_LIMIT, DELAY_LIMIT);
    delay_spinbox->setValue(0);
    // The filter is a child of the spin box, so it lives exactly as long as the box it watches.
    delay_spinbox->installEventFilter(new WheelBlocker(delay_spinbox));
    label_field(lang_lbl, lang_combo);
    label_field(title_lbl, title_combo);
    label_field(delay_lbl, delay_spinbox);
    const QList<QWidget*> fields{lang_lbl,    lang_combo, title_lbl,
                                 title_combo, delay_lbl,  delay_spinbox};
    for (QWidget* widget : fields)
        content_layout->addWidget(widget);

    default_checkbox = new QCheckBox(QStringLiteral("Default"));
    // The track containers find the box by this name for their Default exclusion.
    default_checkbox->setObjectName(QStringLiteral("default_checkbox"));
    forced_checkbox = new QCheckBox(QStringLiteral("Forced"));
    hearing_impaired_checkbox = new QCheckBox(QStringLiteral("Hearing impaired"));
    // It keeps its place in the row but stays hidden until a page shows it.
    hearing_impaired_checkbox->hide();
    auto* flags = new QHBoxLayout;
    flags->addWidget(default_checkbox);
    flags->addWidget(forced_checkbox);
    flags->addWidget(hearing_impaired_checkbox);
    flags->addStretch();
    content_layout->addLayout(flags);

    media_info_tree_lbl = new QLabel(QStringLiteral("MediaInfo"));
    media_info_tree = new QTreeWidget;
    media_info_tree->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    media_info_tree->setMinimumHeight(TREE_MIN_HEIGHT);
    media_info_tree->setFrameShape(QFrame::Box);
    media_info_tree->setFrameShadow(QFrame::Sunken);
    media_info_tree->setRootIsDecorated(false);
    media_info_tree->setIndentation(0);
    label_field(media_info_tree_lbl, media_info_tree);
    // Views take their name only from here, not from a buddy label.
    media_info_tree->setAccessibleName(media_info_tree_lbl->text());
    content_layout->addWidget(media_info_tree_lbl);
    // The stretch factor gives the tree the height left over by the other controls.
    content_layout->addWidget(media_info_tree, 1);
}

// Shared by drops and the file dialog. A pending reset confirmation and a waiting follow-up action
// are cancelled even when the list turns out empty; of several paths only the first is used.
void BaseTab::_handle_dropped_file(const QStringList& paths) {
    _stop_reset_timer();
    _apply_after_report = nullptr;
    if (paths.isEmpty())
        return;
    const QString path = resolved_input_path(paths.first());
    // Kept in the shared context, so the next file dialog opens in this folder, whichever page
    // opens it.
    context().last_used_path = QFileInfo(path).absolutePath();
    input_entry->setPlainText(path);
    input_entry->setToolTip(path);
    _inspect_file(path);
}

void BaseTab::_inspect_file(const QString& path) {
    // The number is copied into both callbacks below. If file A starts as 1 and file B as 2 before
    // A is done, A's answer finds 1 against 2 and is dropped.
    const quint64 inspection = ++_inspection_count;
    _inspecting = true;
    // The job holds its own copy of the path and doesn't touch the page, as it runs outside the
    // GUI thread. Naming this page as receiver brings the results back to the page's thread, where
    // widgets may be changed.
    auto* worker = new GeneralWorker(this, [path] { return get_media_info(path); });
    connect(worker, &GeneralWorker::job_finished, this,
            [this, inspection](const QVariant& result) { _receive_result(inspection, result); });
    connect(worker, &GeneralWorker::job_failed, this,
            [this, inspection](const QString& message) { _receive_failure(inspection, message); });
    // The worker is released only after its thread has ended; deleting a running QThread would
    // abort the program.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    GlobalSignals& hub = GSigs();
    emit hub.main_window_update_status_tip(QStringLiteral("Parsing input..."), 0);
    emit hub.main_window_set_disabled(true);
    emit hub.main_window_progress_bar_busy(true);
    worker->start();
    // Tells the window that a file was taken, not that its report is there: the worker has only
    // just been started.
    emit hub.tab_loaded();
}

// Loads a file and runs apply once its report has filled the page, so that stored values overwrite
// the prefilled ones and not the other way round. Unlike a drop, it uses the path as given and
// leaves the last used folder alone.
void BaseTab::_load_file_then(const QString& path, std::function<void()> apply) {
    _stop_reset_timer();
    input_entry->setPlainText(path);
    input_entry->setToolTip(path);
    _apply_after_report = std::move(apply);
    // _inspect_file raises the counter first, so with the counter at 4 the action waits for
    // inspection 5. Both fields must be set before that call.
    _apply_for_inspection = _inspection_count + 1;
    _inspect_file(path);
}

void BaseTab::_run_apply_after_report(quint64 inspection) {
    if (!_apply_after_report || inspection != _apply_for_inspection)
        return;
    // Taken out of the member before it runs, so an action that loads another file can store a new
    // follow-up without having it wiped afterwards.
    const std::function<void()> apply = std::move(_apply_after_report);
    _apply_after_report = nullptr;
    // A page that turned the file away stays empty.
    if (!input_entry->toPlainText().trimmed().isEmpty())
        apply();
}

void BaseTab::_receive_result(quint64 inspection, const QVariant& result) {
    const auto media_info = result.value<MediaInfoResult>();
    if (inspection != _inspection_count) {
        // A newer file was taken meanwhile, or the page was reset; a newer file's own report
        // ends the busy state.
        LOG().debug(QStringLiteral("Dropped the outdated report of %1").arg(media_info.file_path),
                    LogSource::FE);
        return;
    }
    // Cleared before the handler runs, so code called from there already sees the inspection as
    // over.
    _inspecting = false;
    // A handler that throws must not leave the window disabled and busy for good; the error
    // itself goes on to the application's handler, which reports it.
    auto end_busy = qScopeGuard(&BaseTab::end_busy_state);
    _on_media_info_finished(media_info);
    // A handler that returns normally is relied on to have ended the busy state through
    // _parse_file_done, so the guard is needed only for exceptions. The follow-up action comes
    // last and finds the fields filled and the window released.
    end_busy.dismiss();
    _run_apply_after_report(inspection);
}

// The counterpart of _receive_result, with the same check for outdated answers and the same guard.
// The follow-up action runs after a failure too, provided the entry still holds a path.
void BaseTab::_receive_failure(quint64 inspection, const QString& message) {
    if (inspection != _inspection_count) {
        LOG().debug(QStringLiteral("Dropped the outdated inspection failure: %1").arg(message),
                    LogSource::FE);
        return;
    }
    _inspecting = false;
    auto end_busy = qScopeGuard(&BaseTab::end_busy_state);
    _on_media_info_failed(message);
    end_busy.dismiss();
    _run_apply_after_report(inspection);
}

void BaseTab::_open_file_dialog() {
    // With no folder remembered the start is empty, and Qt then opens the dialog in the working
    // directory.
    const QString start = context().last_used_path.value_or(QString());
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Select Media File"),
                                                        start, _file_dialog_filters);
    // A cancelled dialog returns an empty string and leaves the page as it was.
    if (!chosen.isEmpty())
        _handle_dropped_file({chosen});
}

void BaseTab::_on_media_info_finished(const MediaInfoResult& result) {
    _update_ui(result.report, result.file_path);
    _parse_file_done();
}

void BaseTab::_on_media_info_failed(const QString& message) {
    const QString text = QStringLiteral("Media info retrieval failed: %1").arg(message);
    LOG().critical(text, LogSource::FE);
    // Shown before _parse_file_done, so the window stays busy until the message is closed.
    _show_message(QMessageBox::Critical, QStringLiteral("MediaInfo Error"), text);
    _parse_file_done();
}

// Spreads one report over the controls, a loader for each part. Pages replace single loaders, as
// AudioTab does with _load_delay, and keep this sequence.
void BaseTab::_update_ui(const MediaInfoReport& media_info, const QString& file_path) {
    _load_media_info_into_tree(media_info);
    _load_language(media_info);
    _load_title(media_info);
    _load_delay(media_info, file_path);
    _load_default_flag(media_info);
    _load_forced_flag(media_info);
}

void BaseTab::_parse_file_done() {
    end_busy_state();
}

// Takes back the three signals that _inspect_file sends. It uses no page state, which lets the
// scope guards call it without an object.
void BaseTab::end_busy_state() {
    GlobalSignals& hub = GSigs();
    emit hub.main_window_clear_status_tip();
    emit hub.main_window_set_disabled(false);
    emit hub.main_window_progress_bar_busy(false);
}

// The first click only arms the button and starts the timer; a second one within RESET_CONFIRM_MS
// resets the page. Later than that, the click counts as a first one again.
void BaseTab::_reset_tab_clicked() {
    if (_reset_timer->isActive()) {
        reset_tab();
        _stop_reset_timer();
        return;
    }
    reset_tab_btn->setText(CONFIRM_TEXT);
    reset_tab_btn->setAccessibleName(QStringLiteral("Confirm reset tab"));
    _reset_timer->start();
}

// Serves as the timeout handler and as the way to disarm the button when a file is taken or the
// reset is done. Calling it while nothing is pending changes nothing.
void BaseTab::_stop_reset_timer() {
    _reset_timer->stop();
    reset_tab_btn->setText(QString());
    reset_tab_btn->setAccessibleName(RESET_NAME);
}

void BaseTab::reset_tab() {
    // Dropped first, so that no stored values are applied to the page just emptied.
    _apply_after_report = nullptr;
    // A report that arrives after the reset belongs to a file the user let go.
    ++_inspection_count;
    _inspecting = false;
    input_entry->clear();
    input_entry->setToolTip(OPEN_FILE_TIP);
    lang_combo->setCurrentIndex(0);
    title_combo->setCurrentIndex(0);
    delay_spinbox->setValue(0);
    media_info_tree->clear();
}

// Replaces the tree's rows with the properties of one track; null leaves the tree empty. The track
// type and keys starting with "other_" are left out, so "other_duration" would not appear.
void BaseTab::_fill_tree_from_track(const MediaInfoTrack* track) {
    media_info_tree->clear();
    if (track) {
        for (const auto& [key, value] : track->to_data()) {
            if (key == QLatin1String("track_type") || key.startsWith(QLatin1String("other_")))
                continue;
            media_info_tree->addTopLevelItem(new QTreeWidgetItem({key, value.toString()}));
        }
    }
    media_info_tree->resizeColumnToContents(0);
}

void BaseTab::_show_message(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    _exec_dialog(box);
}

int BaseTab::_exec_dialog(QDialog& dialog) {
    return exec_enabled(dialog);
}

// Offers either removing or saving the current title, depending on whether it is a preset, and
// neither when the field is blank. The comparison is exact after trimming: with "Commentary"
// stored, "commentary" is offered for saving. The actions copy title and callback, so they don't
// depend on the arguments staying alive.
QMenu* BaseTab::build_title_context_menu(QComboBox* combo, const QStringList& titles,
                                         const TitleCallback& remove_cb,
                                         const TitleCallback& add_cb, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString title = combo->currentText().trimmed();
    if (!title.isEmpty()) {
        if (titles.contains(title)) {
            menu->addAction(QStringLiteral("Remove \"%1\" from Presets").arg(title), menu,
                            [remove_cb, title] { remove_cb(title); });
        } else {
            menu->addAction(QStringLiteral("Save \"%1\" to Presets").arg(title), menu,
                            [add_cb, title] { add_cb(title); });
        }
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Manage Presets..."), menu,
                    [] { emit GSigs().switch_to_settings(); });
    return menu;
}

void BaseTab::_show_title_context_menu(QWidget* widget, QComboBox* combo, const QPoint& pos,
                                       const QStringList& titles, const TitleCallback& remove_cb,
                                       const TitleCallback& add_cb) {
    QMenu* menu = build_title_context_menu(combo, titles, remove_cb, add_cb, widget);
    // pos is relative to the combo box, while a menu is placed in screen coordinates. exec returns
    // once the menu has closed.
    menu->exec(combo->mapToGlobal(pos));
    // The parent widget would otherwise keep every menu opened until it is destroyed itself.
    menu->deleteLater();
}

} // namespace quillane
