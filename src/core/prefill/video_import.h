#pragma once

#include "core/media/media_info_report.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillane {

// Whether taking this video opens the track import: an MP4 or M4V that holds audio, subtitle or
// chapter tracks besides its video, or another container (AVI) that holds audio.
bool offers_track_import(const MediaInfoReport& report, const QString& video_path);

// The tracks the import offers: all of an MP4 or M4V; of another container its video, audio and
// chapters, as MP4Box takes no subtitle track out of those.
MediaInfoReport importable_tracks(const MediaInfoReport& report, const QString& video_path);

// What the import takes with every row ticked: the ids of the audio and subtitle tracks, in
// report order (a track without an id cannot be picked out of the file), and the chapters when
// the file has a chapter menu.
struct ImportedTracks {
    std::vector<int> audio;
    std::vector<int> subtitle;
    bool chapters = false;
};
ImportedTracks every_importable_track(const MediaInfoReport& report);

// The OGM chapter text a video brings; nothing when it has no chapters or they cannot be read.
std::optional<QString> video_chapters(const MediaInfoReport& report);

} // namespace quillane
