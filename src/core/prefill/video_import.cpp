#include "core/prefill/video_import.h"

#include "core/media/auto_chapters.h"

#include <QFileInfo>

namespace quillane {

namespace {
std::vector<int> ids_of(const std::vector<MediaInfoTrack>& tracks) {
    std::vector<int> ids;
    for (const MediaInfoTrack& track : tracks)
        if (const std::optional<int> id = track.track_id())
            ids.push_back(*id);
    return ids;
}
} // namespace

bool offers_track_import(const MediaInfoReport& report, const QString& video_path) {
    const QString suffix = QFileInfo(video_path).suffix().toLower();
    const bool mp4 = suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v");
    const bool further_tracks =
        !report.audio_tracks.empty() || !report.text_tracks.empty() || !report.menu_tracks.empty();
    return mp4 && further_tracks;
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
    if (!chapters || chapters->isEmpty())
        return std::nullopt;
    return chapters;
}

} // namespace quillane
