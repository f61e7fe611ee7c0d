#pragma once

#include "core/media/accepted_suffixes.h"
#include "core/track_states.h"
#include "frontend_desktop/navigation/tabs/base_tab.h"

class QLineEdit;
class QPushButton;

namespace quillane {

// The page of the job's one video input. An MP4 or M4V file with further tracks offers them for
// import into the audio, subtitle and chapter pages; every accepted file proposes an output path.
class VideoTab : public BaseTabOf<VideoState> {
    Q_OBJECT
public:
    static inline const QString FILE_DIALOG_FILTER = QStringLiteral(
        "Video Files (*.avi *.mp4 *.m1v *.m2v *.m4v *.264 *.h264 *.hevc *.h265 *.avc)");
    static inline const QStringList& DND_EXTENSIONS = VIDEO_SUFFIXES;

    explicit VideoTab(QWidget* parent = nullptr);

    bool is_tab_ready() const override;
    std::optional<VideoState> export_state() const override;
    Q_INVOKABLE void reset_tab() override;
    // Several videos or a folder go to the batch; one video is taken here.
    void _handle_dropped_file(const QStringList& paths) override;
    // A queued job's video back on the page: its file is inspected again, then the stored
    // language, title and delay replace what the file suggests. Offers no track import.
    void load_state(const VideoState& state);

    // The video title is free text without presets; it takes title_combo's place.
    QLineEdit* title_entry;
    // "Add Folder...": a batch of one job per video of a chosen folder.
    QPushButton* batch_button;

protected:
    void _on_media_info_finished(const MediaInfoResult& result) override;
    void _load_media_info_into_tree(const MediaInfoReport& media_info) override;
    void _load_language(const MediaInfoReport& media_info) override;
    void _load_title(const MediaInfoReport& media_info) override;
    void _load_delay(const MediaInfoReport& media_info, const QString& file_path) override;

private:
    void _choose_batch_folder();

    // What the file suggests (core/prefill); the loaders copy it into the fields.
    std::optional<VideoState> _prefilled;

    // Offers the MP4's further tracks; hands the chosen ones to the other pages.
    void _import_tracks(const MediaInfoResult& result);
    void _take_chapters(const MediaInfoReport& media_info);
};

} // namespace quillane
