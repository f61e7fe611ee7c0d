#pragma once

#include "core/media/media_info_report.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quillane {

// The application-wide hub through which pages tell each other and the main window their news.
// Used on the user interface thread only, so every connection is direct.
class GlobalSignals : public QObject {
    Q_OBJECT
signals:
    void main_window_set_disabled(bool disabled);
    void main_window_update_status_tip(const QString& message, int timeout);
    void main_window_clear_status_tip();
    void main_window_progress_bar_busy(bool busy);
    void preset_titles_updated();
    void switch_to_settings();
    // The MP4Box in use was set outside the settings page (located when the queue started).
    void mp4box_path_changed(const QString& path);
    void chapters_updated(const QString& chapters);
    void video_audio_tracks_detected(const quillane::MediaInfoReport& media_info,
                                     const QString& file_path, const QList<int>& track_ids);
    void video_subtitle_tracks_detected(const quillane::MediaInfoReport& media_info,
                                        const QString& file_path, const QList<int>& track_ids);
    void video_generate_output_filepath(const QString& file_path);
    // A new video was taken (not a stored job's): the tags page fills itself from beside it.
    void video_taken(const QString& file_path, const quillane::MediaInfoReport& media_info);
    void tab_loaded();
    // The input pages let go of what they held: the video page was emptied, or files came from
    // outside. A job being edited is no longer what the pages hold.
    void pages_input_replaced();
    // Several videos or folders were dropped or opened: one job per video (the batch dialog).
    void batch_requested(const QStringList& paths);

private:
    friend GlobalSignals& GSigs();
    GlobalSignals() = default;
};

// The one hub, created on the first call and kept until the process ends.
GlobalSignals& GSigs();

} // namespace quillane
