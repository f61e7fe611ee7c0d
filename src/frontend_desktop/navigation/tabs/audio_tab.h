#pragma once

#include "core/media/accepted_suffixes.h"
#include "core/track_states.h"
#include "frontend_desktop/navigation/tabs/track_tab.h"

namespace quillane {

// One audio track of the job: a plain audio file, or one chosen track of an MP4 or M4A file.
// Pre-fills language, title, delay and Default from the file and its name.
class AudioTab : public TrackTabOf<AudioState> {
    Q_OBJECT
public:
    static inline const QString FILE_DIALOG_FILTER = QStringLiteral(
        "Audio Files (*.ac3 *.aac *.mp4 *.m4a *.mp2 *.mp3 *.opus *.ogg *.eac3 *.ec3)");
    static inline const QStringList& DND_EXTENSIONS = AUDIO_SUFFIXES;

    explicit AudioTab(QWidget* parent = nullptr);

    std::optional<AudioState> export_state() const override;

protected:
    // A stream alone in its file takes its delay from a "DELAY 250ms" in the file name; a
    // track of a container from its metadata.
    void _load_delay(const MediaInfoReport&, const QString&) override;
    void _apply_own_fields(const AudioState& state) override;
};

} // namespace quillane
