#pragma once

#include "core/media/media_info_report.h"

#include <QString>

#include <optional>

namespace quillane {

// MediaInfo reads no track from two kinds of subtitle file that MP4Box imports: GPAC timed-text
// documents (.ttxt) and VobSub indexes (.idx with their .sub). For those our own small check
// reads the file instead: either the text track it holds, or why the file is not of its kind.
struct OwnTextTrack {
    std::optional<MediaInfoTrack> track;
    // Set exactly when track is absent, in a sentence for the user.
    QString problem;
};

// Whether the file is of a kind that our own check reads (by its suffix, in any letter case).
bool has_own_text_check(const QString& file_path);

// Our own check of such a file. Call only for files that has_own_text_check accepts.
OwnTextTrack read_own_text_track(const QString& file_path);

// Why our own check found no track in the file; empty for a file it found one in, or does not
// read.
QString own_text_track_problem(const QString& file_path);

} // namespace quillane
