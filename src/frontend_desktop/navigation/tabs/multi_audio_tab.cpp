/*
 * Fills a tab container with audio pages and reads their states back. A detection signal from
 * GSigs() hands over a media report, whose audio tracks become pages; the export later collects
 * from those same pages, so this class keeps no second copy of the states.
 */
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"

#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/audio_tab.h"

#include <QVBoxLayout>

namespace quillane {

MultiAudioTab::MultiAudioTab(QWidget* parent) : QWidget(parent) {
    multi_track = new MultiTabbedTabWidget(this, MultiTabbedTabWidget::page_class<AudioTab>(),
                                           QStringLiteral("Track"), 1);
    multi_track->set_track_noun(QStringLiteral("audio"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multi_track);
    // With this page as the receiver, Qt drops the connection when the page is destroyed.
    connect(&GSigs(), &GlobalSignals::video_audio_tracks_detected, this,
            &MultiAudioTab::_handle_video_audio_tracks);
}

std::vector<AudioState> MultiAudioTab::export_all_audio_states() const {
    return export_all_track_states<AudioState>(*multi_track);
}

void MultiAudioTab::_handle_video_audio_tracks(const MediaInfoReport& media_info,
                                               const QString& file_path,
                                               const QList<int>& selected_track_ids) {
    import_video_tracks<AudioState>(*multi_track, media_info.audio_tracks, file_path,
                                    selected_track_ids);
}

} // namespace quillane
