#pragma once

#include "core/batch/sidecar_matching.h"

#include <QString>

namespace quillane {

// match_sidecars over a dropped folder: its videos (files with a video page suffix, any letter
// case) and, as candidates, its other files and those of its "Subs" or "Subtitles" folders (any
// letter case). Paths in the result are relative to folder. Hidden files are not listed; a folder
// that cannot be read gives an empty result.
BatchMatch match_folder_sidecars(const QString& folder);

} // namespace quillane
