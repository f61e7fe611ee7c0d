#pragma once

#include "core/media/own_text_track.h"

namespace quillane {

// A GPAC timed-text document as MP4Box imports it: the root <TextStream>, its <TextStreamHeader>
// and one <TextSample> or more, each at a sampleTime such as "00:01:02.500" (or seconds, "62.5").
// The track reads as MediaInfo names such a track in an MP4: format "Timed Text", with the count
// of samples.
OwnTextTrack read_ttxt_document(const QString& file_path);

} // namespace quillane
