#pragma once

#include "core/batch/sidecar_matching.h"

#include <QString>

namespace quillane {

// match_sidecars over a dropped folder: its videos (files with a video page suffix, any letter
// case) and, as candidates, its other files and those of its "Subs" or "Subtitles" folders (any
// letter case) and of their folders (one per episode). Paths in the result are relative to folder.
// Hidden files are not listed; a folder that cannot be read gives an empty result.
BatchMatch match_folder_sidecars(const QString& folder);

// The batch of a drop (or a command line): every dropped video, and every video of a dropped
// folder; their candidates are the other files of the videos' folders and of those folders'
// "Subs" or "Subtitles" folders (as match_folder_sidecars lists them). A video is matched by its
// name in its folder (the folder's links resolved) however it came, so a folder and a file give
// one row, and a video's other names (a link beside it) none. Paths in the result are absolute
// with links resolved, as the pages take files; dropped paths that are neither videos nor
// folders are left out. An MP4 of a listed folder that is the output another video there
// proposes ("Show_new.mp4" beside "Show.avi") is an earlier result: neither a video nor a
// sidecar, dropped or not. Files whose names are no UTF-8 text are listed as unmatched.
BatchMatch match_dropped_paths(const QStringList& paths);

// Whether a drop asks for a batch: a folder among the paths, or more than one video. One video
// (with or without other files) keeps the road through the pages.
bool is_batch_drop(const QStringList& paths);

} // namespace quillane
