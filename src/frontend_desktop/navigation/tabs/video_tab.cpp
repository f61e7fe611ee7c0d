/*
 * Fills and reads the page for a job's video input and passes what the inspected file holds on to
 * the other pages. The report arrives in _on_media_info_finished, which refills the fields for a
 * stored job, turns down a file without a video track, or offers the further tracks and announces
 * the file through the global signals. The fields are filled from _prefilled, so
 * _load_media_info_into_tree, which computes it, has to run before the language, title and delay
 * loaders.
 */
#include "frontend_desktop/navigation/tabs/video_tab.h"

#include "core/batch/folder_sidecars.h"
#include "core/logger.h"
#include "core/prefill/output_path.h"
#include "core/prefill/track_prefill.h"
#include "core/prefill/video_import.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/language_combo_box.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {
// The hub carries whole ids; a track without one cannot be picked out of the file anyway.
QList<int> known_ids(const QList<std::optional<int>>& ids) {
    // Order is kept and tracks without an id drop out: [1, none, 3] becomes [1, 3]. If no id is
    // known the list is empty, and _import_tracks then emits nothing for that kind of track.
    QList<int> known;
    for (const std::optional<int>& id : ids)
        if (id)
            known.append(*id);
    return known;
}

QString ids_text(const QList<std::optional<int>>& ids) {
    // Unlike known_ids this keeps a place for a missing id, so the log shows "[1, none, 3]" and
    // reveals which picks could not be handed on.
    QStringList parts;
    for (const std::optional<int>& id : ids)
        parts.append(id ? QString::number(*id) : QStringLiteral("none"));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString selection_text(const TrackImportSelection& selection) {
    // The four strings go into one arg call, which fills %1 to %4 in a single pass; the count then
    // takes the lowest marker left, %5.
    return QStringLiteral("video: %1, audio: %2, subtitle: %3, chapters: %4, "
                          "imported_track_count: %5")
        .arg(ids_text(selection.video), ids_text(selection.audio), ids_text(selection.subtitle),
             selection.chapters ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(selection.imported_track_count);
}
} // namespace

VideoTab::VideoTab(QWidget* parent) : BaseTabOf(FILE_DIALOG_FILTER, DND_EXTENSIONS, parent) {
    // These inherited widgets have no counterpart in VideoState, so they are hidden rather than
    // removed. title_combo has to stay in content_layout, because its index there decides where
    // title_entry goes.
    default_checkbox->hide();
    forced_checkbox->hide();
    title_combo->hide();
    title_entry = new QLineEdit;
    title_entry->setPlaceholderText(QStringLiteral("Enter title..."));
    content_layout->insertWidget(content_layout->indexOf(title_combo), title_entry);
    label_field(title_lbl, title_entry);
    content_layout->setContentsMargins(0, 0, 9, 0);
    content_layout->addStretch();

    batch_button = new QPushButton(QStringLiteral("Add Folder..."));
    batch_button->setToolTip(QStringLiteral(
        "One job for every video of a folder, each with its audio, subtitle and chapter files"));
    connect(batch_button, &QPushButton::clicked, this, &VideoTab::_choose_batch_folder);
    auto* batch_row = new QHBoxLayout;
    batch_row->addWidget(batch_button);
    batch_row->addStretch();
    content_layout->insertLayout(1, batch_row);
    input_entry->set_accept_dir(true);
    open_file_btn->set_accept_dir(true);
    // Tab follows the page from top to bottom; the title and the folder button came last.
    set_tab_order({input_entry, open_file_btn, reset_tab_btn, batch_button, lang_combo, title_entry,
                   delay_spinbox, media_info_tree});
}

void VideoTab::_handle_dropped_file(const QStringList& paths) {
    // A batch leaves before the base class sees the paths, so the video now on the page and its
    // fields stay as they are.
    if (is_batch_drop(paths)) {
        emit GSigs().batch_requested(paths);
        return;
    }
    BaseTab::_handle_dropped_file(paths);
}

void VideoTab::_choose_batch_folder() {
    // The dialog opens at the last used path, or at Qt's default place when there is none yet.
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder of Videos"),
                                          context().last_used_path.value_or(QString()));
    // Cancelling gives an empty string and requests nothing. A chosen folder travels as a list of
    // one, through the same signal as a dropped batch.
    if (!folder.isEmpty())
        emit GSigs().batch_requested({folder});
}

bool VideoTab::is_tab_ready() const {
    // Only the text counts: a path of nothing but blanks is not ready, while whether the file
    // exists is not checked here.
    return !input_entry->toPlainText().trimmed().isEmpty();
}

std::optional<VideoState> VideoTab::export_state() const {
    if (!is_tab_ready())
        return std::nullopt;
    return VideoState{.input_file = input_entry->toPlainText().trimmed(),
                      .language = current_language(*lang_combo),
                      .title = title_entry->text().trimmed(),
                      .delay_ms = delay_spinbox->value()};
}

// The base class does not know title_entry, so it is cleared here. The signal comes last, when the
// fields are already empty.
void VideoTab::reset_tab() {
    BaseTab::reset_tab();
    title_entry->clear();
    emit GSigs().pages_input_replaced();
}

void VideoTab::load_state(const VideoState& state) {
    // The state is captured by copy: the callback runs once the file has been inspected, when the
    // caller's reference may be gone. It has to come after the loaders, which would otherwise
    // overwrite the stored values with the file's suggestions.
    _load_file_then(state.input_file, [this, state] {
        select_language(*lang_combo, state.language);
        title_entry->setText(state.title);
        delay_spinbox->setValue(state.delay_ms);
    });
}

void VideoTab::_on_media_info_finished(const MediaInfoResult& result) {
    const MediaInfoReport& media_info = result.report;
    const bool has_video = !media_info.video_tracks.empty();
    // Both conditions are needed: a stored job whose file no longer has a video track falls
    // through to the error below. Returning here skips the import dialog, the proposed output path
    // and video_taken, which would replace what the job stored.
    if (_loading_stored_state() && has_video) {
        // The job brings its own tracks, chapters and output file.
        _update_ui(media_info, result.file_path);
        _parse_file_done();
        return;
    }
    if (!has_video) {
        const QString text =
            QStringLiteral("No video track found in file: %1").arg(result.file_path);
        LOG().critical(text, LogSource::FE);
        _show_message(QMessageBox::Critical, QStringLiteral("No Video Track Found"), text);
        // Parsing is ended before the page is reset; the other two ways out of this method also
        // call _parse_file_done, after _update_ui.
        _parse_file_done();
        reset_tab();
        return;
    }
    // Chapters come over unasked only when no dialog is offered. With the dialog they follow the
    // user's choice, and cancelling it takes none.
    if (offers_track_import(media_info, result.file_path))
        _import_tracks(result);
    else
        _take_chapters(media_info);
    // This runs even after a cancelled import: declining the further tracks does not decline the
    // video itself.
    emit GSigs().video_generate_output_filepath(proposed_output_path(result.file_path));
    emit GSigs().video_taken(result.file_path, media_info);
    _update_ui(media_info, result.file_path);
    _parse_file_done();
}

void VideoTab::_import_tracks(const MediaInfoResult& result) {
    TrackImportDialog dialog(result.file_path, importable_tracks(result.report, result.file_path),
                             this);
    if (_exec_dialog(dialog) != QDialog::Accepted)
        return;
    const TrackImportSelection& selection = dialog.get_selected_tracks();
    GlobalSignals& hub = GSigs();
    // An empty list sends no signal, so the audio page hears nothing when no audio track with an
    // id was picked; subtitles work the same way.
    if (const QList<int> audio = known_ids(selection.audio); !audio.isEmpty())
        emit hub.video_audio_tracks_detected(result.report, result.file_path, audio);
    if (const QList<int> subtitle = known_ids(selection.subtitle); !subtitle.isEmpty())
        emit hub.video_subtitle_tracks_detected(result.report, result.file_path, subtitle);
    if (selection.chapters)
        _take_chapters(result.report);
    LOG().info(QStringLiteral("Imported %1 tracks from video file: %2")
                   .arg(selection.imported_track_count)
                   .arg(result.file_path),
               LogSource::FE);
    LOG().debug(QStringLiteral("Imported tracks detail: %1").arg(selection_text(selection)),
                LogSource::FE);
}

void VideoTab::_take_chapters(const MediaInfoReport& media_info) {
    // Chapters the file cannot give leave the chapter page as it is; the tracks still came over.
    if (const std::optional<QString> chapters = video_chapters(media_info))
        emit GSigs().chapters_updated(*chapters);
}

void VideoTab::_load_media_info_into_tree(const MediaInfoReport& media_info) {
    // The path comes from the input field, not from the report. The result is kept for the loaders
    // below, and the tree shows the first video track, or gets nullptr when there is none.
    _prefilled = prefill_video_state(media_info, input_entry->toPlainText().trimmed());
    _fill_tree_from_track(media_info.video_tracks.empty() ? nullptr
                                                          : &media_info.video_tracks.front());
}

// This loader and the two below ignore their arguments and copy from _prefilled. Without a prefill
// they fall back to nullptr for the language, an empty title and a delay of 0.
void VideoTab::_load_language(const MediaInfoReport&) {
    select_language(*lang_combo, _prefilled ? _prefilled->language : nullptr);
}

void VideoTab::_load_title(const MediaInfoReport&) {
    title_entry->setText(_prefilled ? _prefilled->title : QString());
}

void VideoTab::_load_delay(const MediaInfoReport&, const QString&) {
    delay_spinbox->setValue(_prefilled ? _prefilled->delay_ms : 0);
}

} // namespace quillane
