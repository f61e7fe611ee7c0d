#pragma once

#include "core/media/own_text_track.h"

namespace quillane {

// A VobSub index as MP4Box imports it: the "# VobSub index file, v..." first line, one
// "timestamp: ..., filepos: ..." line or more, and its pictures in the .sub file of the same
// name beside it. The track reads as MediaInfo names such a track in an MP4: format "VobSub",
// with the count of pictures.
OwnTextTrack read_vobsub_index(const QString& file_path);

} // namespace quillane
