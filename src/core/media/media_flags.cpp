/*
 * Reads a report field as a yes/no flag; an absent field becomes empty text, which matches none.
 */
#include "core/media/media_flags.h"

namespace quillane {

bool media_flag_set(const MediaInfoTrack& track, const QString& key) {
    const QString value = track.get(key).value_or(QString()).toLower();
    return value == QLatin1String("yes") || value == QLatin1String("true") ||
           value == QLatin1String("1");
}

} // namespace quillane
