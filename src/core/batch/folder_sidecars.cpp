#include "core/batch/folder_sidecars.h"

#include "core/media/accepted_suffixes.h"

#include <QDir>

namespace quillane {

namespace {
bool has_video_suffix(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && VIDEO_SUFFIXES.contains(name.mid(dot).toLower());
}

bool is_subtitle_folder(const QString& name) {
    return name.compare(QLatin1String("subs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("subtitles"), Qt::CaseInsensitive) == 0;
}
} // namespace

BatchMatch match_folder_sidecars(const QString& folder) {
    const QDir dir(folder);
    QStringList videos;
    QStringList candidates;
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (has_video_suffix(name))
            videos << name;
        else
            candidates << name;
    }
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!is_subtitle_folder(sub))
            continue;
        for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files))
            candidates << sub + QLatin1Char('/') + name;
    }
    return match_sidecars(videos, candidates);
}

} // namespace quillane
