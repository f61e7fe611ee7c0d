#pragma once

#include "core/media/media_info_report.h"
#include "core/track_states.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"

#include <QWidget>

#include <vector>

namespace quillane {

// The audio page: one AudioTab per audio track of the job, in a container with numbered tabs.
class MultiAudioTab : public QWidget {
    Q_OBJECT
    // The main window's reset finds the container under this name.
    Q_PROPERTY(QObject* multi_track READ _multi_track_object CONSTANT)
public:
    explicit MultiAudioTab(QWidget* parent = nullptr);

    // Every page's state in tab order (the order of the audio tracks in the job); pages
    // without a file are left out.
    std::vector<AudioState> export_all_audio_states() const;

    // The video page's import: one page per chosen audio track of the video file.
    void _handle_video_audio_tracks(const quillane::MediaInfoReport& media_info,
                                    const QString& file_path, const QList<int>& selected_track_ids);

    MultiTabbedTabWidget* multi_track;

private:
    QObject* _multi_track_object() const { return multi_track; }
};

} // namespace quillane
