#pragma once

#include "core/track_states.h"
#include "frontend_desktop/navigation/tabs/base_tab.h"

class QLabel;

namespace quillane {

class CodeEditor;

// The job's chapter list as OGM text in an editor. The text comes from a dropped or chosen
// ".txt" file, from the chapter menu of a media file chosen in the dialog, or from the video
// page's import; the user may edit it freely.
class ChapterTab : public BaseTabOf<ChapterState> {
    Q_OBJECT
public:
    static inline const QString FILE_DIALOG_FILTER =
        QStringLiteral("Text Files (*.txt);;All Files (*)");

    explicit ChapterTab(QWidget* parent = nullptr);

    // Chapters are optional: the page never holds a job back.
    bool is_tab_ready() const override { return true; }
    // The editor's text, also when it is only white space; nothing for an empty editor.
    std::optional<ChapterState> export_state() const override;
    Q_INVOKABLE void reset_tab() override;

    // A ".txt" file is read here at once; any other file is inspected by the base.
    void _handle_dropped_file(const QStringList& paths) override;

    QLabel* editor_lbl;
    CodeEditor* chapter_editor;

public slots:
    // Replaces the editor's whole text, unless the chapters are empty or only white space.
    void on_chapters_updated(const QString& chapters);

protected:
    void _on_media_info_finished(const MediaInfoResult& result) override;
    // The page shows nothing of the report.
    void _load_media_info_into_tree(const MediaInfoReport&) override {}
    void _load_language(const MediaInfoReport&) override {}
    void _load_title(const MediaInfoReport&) override {}
    void _load_delay(const MediaInfoReport&, const QString&) override {}

private:
    void _take_text_file(const QString& path);
};

} // namespace quillane
