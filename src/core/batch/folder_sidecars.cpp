#include "core/batch/folder_sidecars.h"

#include "core/media/accepted_suffixes.h"
#include "core/prefill/input_path.h"
#include "core/prefill/output_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace quillane {

namespace {
bool has_video_suffix(const QString& name) {
    return has_accepted_suffix(name, VIDEO_SUFFIXES);
}

bool is_subtitle_folder(const QString& name) {
    return name.compare(QLatin1String("subs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("subtitles"), Qt::CaseInsensitive) == 0;
}

// The files of a folder and of its subtitle folders, as `prefix` + their path in it.
void list_folder(const QString& folder, const QString& prefix, QStringList& videos,
                 QStringList& others) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (has_video_suffix(name))
            videos << prefix + name;
        else
            others << prefix + name;
    }
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!is_subtitle_folder(sub))
            continue;
        for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files))
            others << prefix + sub + QLatin1Char('/') + name;
    }
}

// Qt's listings leave out names that are no UTF-8 text; the batch names them instead of
// dropping them without a word.
QStringList names_not_utf8(const QString& folder) {
    QStringList names;
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(name);
        if (decoder.hasError())
            names << QDir(folder).filePath(text);
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
#endif
    return names;
}

// The listed videos that are the outputs other listed videos propose.
QStringList earlier_outputs(const QStringList& videos) {
    const QSet<QString> listed(videos.cbegin(), videos.cend());
    QStringList outputs;
    for (const QString& video : videos)
        if (const QString output = proposed_output_path(video); listed.contains(output))
            outputs << output;
    return outputs;
}

} // namespace

bool is_batch_drop(const QStringList& paths) {
    int videos = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            return true;
        if (has_video_suffix(info.fileName()) && ++videos > 1)
            return true;
    }
    return false;
}

BatchMatch match_folder_sidecars(const QString& folder) {
    QStringList videos;
    QStringList candidates;
    list_folder(folder, QString(), videos, candidates);
    return match_sidecars(videos, candidates);
}

BatchMatch match_dropped_paths(const QStringList& paths) {
    QStringList videos;
    QStringList candidates;
    QSet<QString> listed_folders;
    auto list_once = [&](const QString& folder, QStringList& folder_videos) {
        if (listed_folders.contains(folder))
            return;
        listed_folders.insert(folder);
        list_folder(folder, folder + QLatin1Char('/'), folder_videos, candidates);
    };
    // Folders first: a folder dropped together with one of its videos gives all its videos.
    QList<QFileInfo> files;
    for (const QString& path : paths) {
        const QFileInfo info(resolved_input_path(path));
        if (info.isDir())
            list_once(info.absoluteFilePath(), videos);
        else if (has_video_suffix(info.fileName()))
            files << info;
    }
    for (const QString& output : earlier_outputs(videos))
        videos.removeAll(output);
    QStringList ignored_videos;
    for (const QFileInfo& info : std::as_const(files)) {
        videos << info.absoluteFilePath();
        // The folder's other videos are not part of the drop; an MP4 among them may still be a
        // sidecar.
        list_once(info.absolutePath(), ignored_videos);
    }
    const QSet<QString> dropped(videos.cbegin(), videos.cend());
    for (const QString& video : std::as_const(ignored_videos))
        if (!dropped.contains(video))
            candidates << video;

    BatchMatch match = match_sidecars(videos, candidates);
    for (VideoSidecars& video : match.videos)
        for (Sidecar& sidecar : video.sidecars)
            sidecar.path = resolved_input_path(sidecar.path);
    for (const QString& folder : std::as_const(listed_folders))
        for (const QString& name : names_not_utf8(folder))
            match.unmatched.append(
                {.path = name, .reason = UnmatchedReason::NameNotUtf8, .videos = {}});
    return match;
}

} // namespace quillane
