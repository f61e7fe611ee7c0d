#pragma once

#include "core/batch/sidecar_matching.h"
#include "core/media/language.h"

#include <QString>

namespace quillane {

// How a batch names a track to the user: "English “Commentary” (Default)"; "No language" for a
// track without one.
QString track_text(const Language* language, const QString& title, bool is_default, bool forced,
                   bool hearing_impaired = false);

// Why a file found beside the videos was given to none of them, after its path.
QString unmatched_text(const UnmatchedSidecar& file);

} // namespace quillane
