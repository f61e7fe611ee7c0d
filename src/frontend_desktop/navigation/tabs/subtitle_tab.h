#pragma once

#include "core/media/accepted_suffixes.h"
#include "core/track_states.h"
#include "frontend_desktop/navigation/tabs/track_tab.h"

namespace quillane {

// One subtitle track of the job: a subtitle file (SRT, VobSub index, TTXT) or one chosen text
// track of an MP4 or M4V file. No delay; Forced beside Default, also from the file name.
class SubtitleTab : public TrackTabOf<SubtitleState> {
    Q_OBJECT
public:
    static inline const QString FILE_DIALOG_FILTER =
        QStringLiteral("Subtitle Files (*.srt *.idx *.ttxt *.mp4 *.m4v)");
    static inline const QStringList& DND_EXTENSIONS = SUBTITLE_SUFFIXES;

    explicit SubtitleTab(QWidget* parent = nullptr);

    std::optional<SubtitleState> export_state() const override;

protected:
    // Subtitles have no delay.
    void _load_delay(const MediaInfoReport&, const QString&) override {}
    // An MP4 track is forced by its own flag only; any other file by "forced" or "foreign" in
    // its name. Hearing impaired comes from the name of a file that is no MP4.
    void _load_forced_flag(const MediaInfoReport&) override;
    void _apply_own_fields(const SubtitleState& state) override;
};

} // namespace quillane
