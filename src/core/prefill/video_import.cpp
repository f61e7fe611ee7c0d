/*
 * Works out from a MediaInfo report what a video can bring along besides its picture. The path's
 * suffix alone tells MP4 and M4V from other containers, and only for those two do subtitle tracks
 * count. every_importable_track never sees the path, so it relies on a report already narrowed by
 * importable_tracks; given the raw report of an AVI, it would list subtitle ids too.
 */
#include "core/prefill/video_import.h"

#include "core/media/auto_chapters.h"

#include <QFileInfo>

namespace quillane {

namespace {
bool is_mp4_video(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v");
}

std::vector<int> ids_of(const std::vector<MediaInfoTrack>& tracks) {
    std::vector<int> ids;
    for (const MediaInfoTrack& track : tracks)
        if (const std::optional<int> id = track.track_id())
            ids.push_back(*id);
    return ids;
}
} // namespace

bool offers_track_import(const MediaInfoReport& report, const QString& video_path) {
    // An AVI with only a menu or subtitles gives false here, while an MP4 with the same tracks
    // gives true.
    if (!is_mp4_video(video_path))
        return !report.audio_tracks.empty();
    return !report.audio_tracks.empty() || !report.text_tracks.empty() ||
           !report.menu_tracks.empty();
}

MediaInfoReport importable_tracks(const MediaInfoReport& report, const QString& video_path) {
    MediaInfoReport importable = report;
    if (!is_mp4_video(video_path))
        importable.text_tracks.clear();
    return importable;
}

ImportedTracks every_importable_track(const MediaInfoReport& report) {
    return ImportedTracks{.audio = ids_of(report.audio_tracks),
                          .subtitle = ids_of(report.text_tracks),
                          .chapters = !report.menu_tracks.empty()};
}

std::optional<QString> video_chapters(const MediaInfoReport& report) {
    std::optional<QString> chapters;
    try {
        chapters = auto_gen_chapters(report);
    } catch (const std::exception&) {
        // A menu the chapter component cannot read counts as no chapters.
        return std::nullopt;
    }
    // Empty text and no value become the same answer, so a returned value is never empty.
    if (!chapters || chapters->isEmpty())
        return std::nullopt;
    return chapters;
}

} // namespace quillane
