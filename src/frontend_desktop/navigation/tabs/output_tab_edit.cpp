// Editing a queued or finished job: it goes back into the input pages, and when its edited form
// is added to the queue, that takes the old job's place. Until then the old job stays.
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include "core/logger.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/page_lookup.h"
#include "frontend_desktop/navigation/tabs/tags_tab.h"
#include "frontend_desktop/navigation/tabs/track_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/widgets/code_editor.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace quillane {

namespace {
constexpr int EDIT_TIP_MS = 5000;
} // namespace

// Decides whether _edit_selected has to ask before it replaces the pages. An output path, a ready
// video, an audio or subtitle track, or chapter text is each enough on its own.
bool OutputTab::_pages_hold_input() const {
    // Trimmed as in _on_add_clicked, so a field of blanks counts as empty.
    if (!output_field->toPlainText().trimmed().isEmpty())
        return true;
    if (auto* video = page_of<VideoTab>(main_window, Tabs::Video); video && video->is_tab_ready())
        return true;
    if (auto* audio = page_of<MultiAudioTab>(main_window, Tabs::Audio);
        audio && !audio->export_all_audio_states().empty())
        return true;
    if (auto* subtitles = page_of<MultiSubtitleTab>(main_window, Tabs::Subtitles);
        subtitles && !subtitles->export_all_subtitle_states().empty())
        return true;
    auto* chapters = page_of<ChapterTab>(main_window, Tabs::Chapters);
    // Chapter text is not trimmed: even a single space counts as input.
    return chapters && !chapters->chapter_editor->toPlainText().isEmpty();
}

void OutputTab::_edit_selected() {
    const QList<int> rows = _selected_rows();
    // The pages hold one job at a time, so no row or several rows do nothing.
    if (rows.size() != 1)
        return;
    // This is a copy of the job, so what gets loaded below does not change while the question is
    // open.
    const std::optional<MuxJob> job = queue_manager.get_job(queue_model->job_id_at(rows.front()));
    // The id may no longer lead to a job, and a running job cannot be edited. One that starts
    // after this check is dealt with in _replace_edited_job.
    if (!job || job->status == JobStatus::PROCESSING)
        return;
    if (_pages_hold_input() &&
        QMessageBox::question(this, QStringLiteral("Edit Job"),
                              QStringLiteral("The pages hold input that this job will replace. "
                                             "Load the job anyway?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    _reset_input_pages(); // ends an earlier edit
    // Parts the job lacks are skipped, and the page stays as the reset left it.
    if (auto* video = page_of<VideoTab>(main_window, Tabs::Video); video && job->video)
        video->load_state(*job->video);
    if (auto* audio = page_of<MultiAudioTab>(main_window, Tabs::Audio))
        load_track_states(*audio->multi_track, job->audio_tracks);
    if (auto* subtitles = page_of<MultiSubtitleTab>(main_window, Tabs::Subtitles))
        load_track_states(*subtitles->multi_track, job->subtitle_tracks);
    if (auto* chapters = page_of<ChapterTab>(main_window, Tabs::Chapters);
        chapters && job->chapters && job->chapters->chapters)
        chapters->chapter_editor->setPlainText(*job->chapters->chapters);
    if (auto* tags = page_of<TagsTab>(main_window, Tabs::Tags))
        tags->load_tags(job->tags);
    // Set after the reset, which clears the field, and after the video is loaded, so the job's own
    // path is what remains.
    output_field->setPlainText(job->output_file);
    // Marked only once everything is loaded, since the reset above would end the edit again. From
    // here on _replace_edited_job finds the old job by this id.
    _editing_job = job->job_id;
    emit GSigs().main_window_update_status_tip(
        QStringLiteral("Editing %1 - Add to Queue puts the edited job in its place")
            .arg(QFileInfo(job->output_file).fileName()),
        EDIT_TIP_MS);
    if (auto* window = qobject_cast<MainWindow*>(main_window))
        window->show_page(tab_index(Tabs::Video));
}

// Forgets the edit without touching the queue: the old job stays, and the next added job is a
// separate one. Does nothing when no edit is under way.
void OutputTab::_end_edit() {
    if (!_editing_job)
        return;
    // Logged before the reset below, because the message reads the id.
    LOG().info(QStringLiteral("Editing of job %1 ended: the pages hold other input")
                   .arg(_editing_job->toString(QUuid::WithoutBraces)),
               LogSource::FE);
    _editing_job.reset();
}

void OutputTab::_replace_edited_job(const QUuid& added) {
    if (!_editing_job)
        return;
    // Takes the id and clears the mark in one step, so an edit replaces one job at most. Editing A
    // and adding B calls replace_job(A, B); adding C afterwards returns above and leaves C as an
    // ordinary new job.
    const QUuid edited = *std::exchange(_editing_job, std::nullopt);
    // Checked and changed under the queue's lock: a job that a worker started meanwhile runs
    // on, and the edited form is an addition then. The table hears of the new order.
    queue_manager.replace_job(edited, added);
}

} // namespace quillane
