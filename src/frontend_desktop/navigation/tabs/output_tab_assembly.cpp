// The output page's job assembly: the output field with its suggestion and browse dialog, the
// "Reset Tabs on Add" option, and "Add to Queue", which turns the input pages into a queued job.
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include "core/config.h"
#include "core/mux/job_paths.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/page_lookup.h"
#include "frontend_desktop/navigation/tabs/tags_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>

namespace quillane {

namespace {
// Both times are in milliseconds; a refusal stays one second longer than a confirmation.
constexpr int REFUSAL_TIP_MS = 3000;
constexpr int ADDED_TIP_MS = 2000;

void show_tip(const QString& message, int timeout) {
    emit GSigs().main_window_update_status_tip(message, timeout);
}
// findChildren() searches the whole widget tree by default, so pages nested inside a multi-track
// page count too. With no window or no pages the answer is false and adding is not held up.
bool any_page_inspecting(QWidget* main_window) {
    if (!main_window)
        return false;
    const QList<BaseTab*> pages = main_window->findChildren<BaseTab*>();
    return std::any_of(pages.begin(), pages.end(),
                       [](const BaseTab* page) { return page->is_inspecting(); });
}
} // namespace

// Dropping the edit first matters: with the mark still set, the next "Add to Queue" would replace
// the job being edited instead of adding a new one.
void OutputTab::_on_output_path_suggested(const QString& file_path) {
    // Only a newly taken video proposes a path (an edited job brings its own): a new job.
    _end_edit();
    output_field->setPlainText(file_path);
}

void OutputTab::_on_reset_check_changed(bool checked) {
    // Stored and saved on each toggle; _on_add_clicked reads the check box itself, not the
    // setting.
    Conf().set_output_add_and_clear(checked);
    Conf().save();
}

void OutputTab::_on_browse_clicked() {
    const QString current = output_field->toPlainText().trimmed();
    QString start;
    // The last used folder wins over the folder in the field, but the field's file name is kept:
    // with /videos as last path and /old/a.mp4 in the field, the dialog starts at /videos/a.mp4.
    // Without a last path the field's text is used as it is.
    if (context().last_used_path && !current.isEmpty())
        start = QDir(*context().last_used_path).filePath(QFileInfo(current).fileName());
    else if (context().last_used_path)
        start = *context().last_used_path;
    else
        start = current;
    // "Add to Queue" asks about an existing file; asking here too would ask twice.
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Select Output File"), start,
                                     QStringLiteral("MP4 Files (*.mp4);;All Files (*)"), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog returns an empty string, and the field then keeps its text.
    if (!chosen.isEmpty())
        output_field->setPlainText(chosen);
}

// Runs the checks from cheap to costly and returns at the first that fails, before the queue or
// the pages are changed. Only when all have passed is the job added, an edited job replaced, the
// pages reset and the queue started, in that order.
void OutputTab::_on_add_clicked() {
    const QString output_path = output_field->toPlainText().trimmed();
    if (output_path.isEmpty()) {
        show_tip(QStringLiteral("Please select an output file"), REFUSAL_TIP_MS);
        return;
    }
    // After a video import the window is usable while the imported tracks are still read.
    if (any_page_inspecting(main_window)) {
        show_tip(QStringLiteral("Input files are still being read - please wait"), REFUSAL_TIP_MS);
        return;
    }
    if (QFileInfo::exists(output_path)) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, QStringLiteral("Output File Exists"),
            QStringLiteral("%1\n\npath already exists. Do you want to overwrite it?")
                .arg(output_path),
            QMessageBox::Yes | QMessageBox::No);
        // Closing the box without choosing Yes also counts as a refusal.
        if (answer != QMessageBox::Yes) {
            show_tip(QStringLiteral("Output file already exists - please choose a different path"),
                     REFUSAL_TIP_MS);
            return;
        }
    }
    MuxJob job;
    // No tip here: _collect_inputs has already shown the reason.
    if (!_collect_inputs(job))
        return;
    job.output_file = output_path;
    // Needs both the collected inputs and the output path, so it can only run now. A Yes to
    // overwriting does not lift this refusal.
    if (input_written_over(job)) {
        show_tip(QStringLiteral("The output file is one of the job's inputs - please choose a "
                                "different path"),
                 REFUSAL_TIP_MS);
        return;
    }
    // The new job is queued first because its id is needed to put it in the old job's place.
    // Without an edit under way it stays where add_job put it.
    _replace_edited_job(queue_manager.add_job(job));
    show_tip(QStringLiteral("Job added to queue"), ADDED_TIP_MS);
    _withdraw_pending_close();
    // Must follow the export and the replacement: the reset empties the pages the job was read
    // from and ends an edit.
    if (reset_check_box->isChecked())
        _reset_input_pages();
    if (Conf().output_start_on_add() && !is_running())
        _start_queue();
}

// Takes jobs that are already assembled, so the input pages, the reset option and an edit under
// way are left alone.
void OutputTab::add_batch_jobs(std::vector<MuxJob> jobs) {
    if (jobs.empty())
        return;
    // Read before the move, after which the vector's size can no longer be relied on.
    const size_t count = jobs.size();
    queue_manager.add_jobs(std::move(jobs));
    show_tip(count == 1 ? QStringLiteral("Job added to queue")
                        : QStringLiteral("%1 jobs added to queue").arg(count),
             ADDED_TIP_MS);
    if (Conf().output_start_on_add() && !is_running())
        _start_queue();
}

// Fills the job from the pages; on false a tip has been shown and the job may be partly filled.
// Only the video is required: where page_of finds no page, that part of the job keeps its default.
bool OutputTab::_collect_inputs(MuxJob& job) {
    auto* video = page_of<VideoTab>(main_window, Tabs::Video);
    if (!video || !video->is_tab_ready()) {
        show_tip(QStringLiteral("Video tab is not ready - video file required"), REFUSAL_TIP_MS);
        return false;
    }
    job.video = video->export_state();
    if (!job.video) {
        show_tip(QStringLiteral("Cannot export video state"), REFUSAL_TIP_MS);
        return false;
    }
    // In tab order, which is the order of the tracks in the file.
    if (auto* audio = page_of<MultiAudioTab>(main_window, Tabs::Audio))
        job.audio_tracks = audio->export_all_audio_states();
    if (auto* subtitles = page_of<MultiSubtitleTab>(main_window, Tabs::Subtitles))
        job.subtitle_tracks = subtitles->export_all_subtitle_states();
    if (auto* chapters = page_of<ChapterTab>(main_window, Tabs::Chapters))
        job.chapters = chapters->export_state();
    if (auto* tags = page_of<TagsTab>(main_window, Tabs::Tags))
        job.tags = tags->export_tags();
    return true;
}

// Shared by "Add to Queue" and _edit_selected, which needs empty pages before it loads a job.
void OutputTab::_reset_input_pages() {
    if (auto* video = page_of<VideoTab>(main_window, Tabs::Video))
        video->reset_tab();
    if (auto* audio = page_of<MultiAudioTab>(main_window, Tabs::Audio))
        audio->multi_track->reset_to_single_tab();
    if (auto* subtitles = page_of<MultiSubtitleTab>(main_window, Tabs::Subtitles))
        subtitles->multi_track->reset_to_single_tab();
    if (auto* chapters = page_of<ChapterTab>(main_window, Tabs::Chapters))
        chapters->reset_tab();
    if (auto* tags = page_of<TagsTab>(main_window, Tabs::Tags))
        tags->reset_tab();
    // With the field empty, _on_add_clicked refuses until a new path is suggested, chosen or
    // typed.
    output_field->clear();
    if (auto* window = qobject_cast<MainWindow*>(main_window))
        window->on_pages_reset();
}

} // namespace quillane
