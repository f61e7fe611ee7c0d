/*
 * Fills one chapter editor by three routes and exports its text as the page's state. A text file
 * is read straight into the editor, without inspection or signal. A media file goes through the
 * base's inspection, and the finished report is sent out as chapters_updated, which this page
 * itself listens to, so its own chapters and those sent from elsewhere arrive in the same slot. On
 * each route, text with nothing visible in it leaves the editor as it was.
 */
#include "frontend_desktop/navigation/tabs/chapter_tab.h"

#include "core/media/accepted_suffixes.h"
#include "core/prefill/chapter_file.h"
#include "core/prefill/input_path.h"
#include "core/prefill/video_import.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillane {

ChapterTab::ChapterTab(QWidget* parent) : BaseTabOf(FILE_DIALOG_FILTER, CHAPTER_SUFFIXES, parent) {
    setObjectName(QStringLiteral("ChapterTab"));
    // The base creates these and still holds pointers to them, so they are hidden rather than
    // deleted.
    const QList<QWidget*> unused{
        lang_lbl,    lang_combo,       delay_lbl,       delay_spinbox,       title_lbl,
        title_combo, default_checkbox, forced_checkbox, media_info_tree_lbl, media_info_tree};
    for (QWidget* widget : unused)
        widget->hide();

    editor_lbl = new QLabel(QStringLiteral("Editor"));
    chapter_editor = new CodeEditor(
        {.line_numbers = true, .wrap_text = false, .mono_font = true, .pop_out_expansion = true});
    label_field(editor_lbl, chapter_editor);
    content_layout->addWidget(editor_lbl);
    content_layout->addWidget(chapter_editor, 1);
    content_layout->addStretch();
    content_layout->setContentsMargins(0, 0, 9, 0);

    connect(&GSigs(), &GlobalSignals::chapters_updated, this, &ChapterTab::on_chapters_updated);
}

std::optional<ChapterState> ChapterTab::export_state() const {
    const QString chapters = chapter_editor->toPlainText();
    if (chapters.isEmpty())
        return std::nullopt;
    return ChapterState{.chapters = chapters};
}

void ChapterTab::reset_tab() {
    // The base goes first: it drops a report still awaited, which could otherwise fill the editor
    // again after the clear.
    BaseTab::reset_tab();
    chapter_editor->clear();
}

void ChapterTab::_handle_dropped_file(const QStringList& paths) {
    // The emptiness test must stay first, as it keeps first() from being called on an empty list.
    // The suffix is tested on the resolved path, so a link counts as what it points to.
    if (paths.isEmpty() ||
        !resolved_input_path(paths.first()).endsWith(CHAPTER_SUFFIXES.first(), Qt::CaseInsensitive)) {
        BaseTab::_handle_dropped_file(paths);
        return;
    }
    // The base's handling is bypassed on this route, so a reset waiting for its second click is
    // called off here.
    _stop_reset_timer();
    _take_text_file(resolved_input_path(paths.first()));
}

void ChapterTab::_take_text_file(const QString& path) {
    input_entry->setPlainText(path);
    input_entry->setToolTip(path);
    // A failure goes on to the application's handler for unhandled errors, which shows it.
    const QString text = read_chapter_text_file(path);
    if (has_visible_text(text))
        chapter_editor->setPlainText(text);
    // Taken without an inspection, but taken all the same (Reset shows, a waiting close ends).
    emit GSigs().tab_loaded();
}

void ChapterTab::_on_media_info_finished(const MediaInfoResult& result) {
    if (const std::optional<QString> chapters = video_chapters(result.report))
        emit GSigs().chapters_updated(*chapters);
    _update_ui(result.report, result.file_path);
    _parse_file_done();
}

void ChapterTab::on_chapters_updated(const QString& chapters) {
    if (has_visible_text(chapters))
        chapter_editor->setPlainText(chapters);
}

} // namespace quillane
