#pragma once

#include "core/media/media_info_report.h"

#include <QString>

namespace quillane {

// A flag field of a report (default, forced) counts as set when its text reads "yes", "true" or
// "1", in any letter case; an absent field is not set.
bool media_flag_set(const MediaInfoTrack& track, const QString& key);

} // namespace quillane
