/*
 * Picks the reader for a subtitle file by its suffix, and can reduce that reader's result to its
 * problem text.
 */
#include "core/media/own_text_track.h"

#include "core/media/ttxt_document.h"
#include "core/media/vobsub_index.h"

#include <QFileInfo>

namespace quillane {

bool has_own_text_check(const QString& file_path) {
    const QString suffix = QFileInfo(file_path).suffix().toLower();
    return suffix == QLatin1String("ttxt") || suffix == QLatin1String("idx");
}

OwnTextTrack read_own_text_track(const QString& file_path) {
    if (QFileInfo(file_path).suffix().toLower() == QLatin1String("ttxt"))
        return read_ttxt_document(file_path);
    // Every suffix but "ttxt" ends up here, so a further kind accepted above needs its own branch
    // first.
    return read_vobsub_index(file_path);
}

QString own_text_track_problem(const QString& file_path) {
    return has_own_text_check(file_path) ? read_own_text_track(file_path).problem : QString();
}

} // namespace quillane
