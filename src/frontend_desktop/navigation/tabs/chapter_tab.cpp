#include "frontend_desktop/navigation/tabs/chapter_tab.h"

#include "core/errors.h"
#include "core/media/accepted_suffixes.h"
#include "core/media/auto_chapters.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {
bool has_visible_text(const QString& text) {
    return !text.trimmed().isEmpty();
}
} // namespace

QString read_chapter_text_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: %2").arg(path, file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: it is not valid UTF-8 text").arg(path));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

ChapterTab::ChapterTab(QWidget* parent) : BaseTabOf(FILE_DIALOG_FILTER, CHAPTER_SUFFIXES, parent) {
    setObjectName(QStringLiteral("ChapterTab"));
    const QList<QWidget*> unused{
        lang_lbl,    lang_combo,       delay_lbl,       delay_spinbox,       title_lbl,
        title_combo, default_checkbox, forced_checkbox, media_info_tree_lbl, media_info_tree};
    for (QWidget* widget : unused)
        widget->hide();

    editor_lbl = new QLabel(QStringLiteral("Editor"));
    chapter_editor = new CodeEditor(
        {.line_numbers = true, .wrap_text = false, .mono_font = true, .pop_out_expansion = true});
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
    BaseTab::reset_tab();
    chapter_editor->clear();
}

void ChapterTab::_handle_dropped_file(const QStringList& paths) {
    if (paths.isEmpty() ||
        !resolved_path(paths.first()).endsWith(CHAPTER_SUFFIXES.first(), Qt::CaseInsensitive)) {
        BaseTab::_handle_dropped_file(paths);
        return;
    }
    _stop_reset_timer();
    _take_text_file(resolved_path(paths.first()));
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
    std::optional<QString> chapters;
    try {
        chapters = auto_gen_chapters(result.report);
    } catch (const std::exception&) {
        // A menu the chapter component cannot read counts as no chapters.
    }
    if (chapters && !chapters->isEmpty())
        emit GSigs().chapters_updated(*chapters);
    _update_ui(result.report, result.file_path);
    _parse_file_done();
}

void ChapterTab::on_chapters_updated(const QString& chapters) {
    if (has_visible_text(chapters))
        chapter_editor->setPlainText(chapters);
}

} // namespace quillane
