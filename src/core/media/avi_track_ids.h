#pragma once

#include <QString>

#include <optional>

namespace quillane {

// MP4Box numbers the tracks of an AVI its own way: the video 1, then the audio streams 2, 3, ...
// in file order, wherever they stand among the streams. MediaInfo's ID of an AVI stream is its
// place in the file (0, 1, ...). Gives the MP4Box track ID of the audio stream that MediaInfo
// calls `stream_id`; nothing when the file cannot be read as an AVI or that stream is no audio.
std::optional<int> avi_mp4box_audio_id(const QString& avi_path, int stream_id);

} // namespace quillane
