#include "core/batch/folder_sidecars.h"

#include "core/batch/natural_order.h"
#include "core/media/accepted_suffixes.h"
#include "core/prefill/input_path.h"
#include "core/prefill/output_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace quillane {

namespace {
bool has_video_suffix(const QString& name) {
    return has_accepted_suffix(name, VIDEO_SUFFIXES);
}

// A season's folder inside a show's, as media libraries lay them out: "Season 01", "Season 1",
// "S01", "Specials". A show's other folders ("Extras", "Featurettes", "Sample") hold no episodes.
bool is_season_folder(const QString& name) {
    static const QRegularExpression season(
        QStringLiteral("^(season[ ._-]*\\d{1,4}|s\\d{1,4}|specials)$"),
        QRegularExpression::CaseInsensitiveOption);
    return season.match(name).hasMatch();
}

bool is_subtitle_folder(const QString& name) {
    return name.compare(QLatin1String("subs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("subtitles"), Qt::CaseInsensitive) == 0;
}

// A folder's files and folders (links followed, hidden ones left out, in natural order), and the
// whole paths of its entries whose names are no UTF-8 text.
struct FolderEntries {
    QStringList files;
    QStringList folders;
    QStringList names_not_utf8;
};

// Read by name bytes on Unix: Qt's listing leaves out names that are no UTF-8 text, and Qt 6.8's
// leaves out every name it reads after one of them as well. A folder that cannot be read has
// no entries.
FolderEntries read_folder(const QString& folder) {
    FolderEntries entries;
    const QDir parent(folder);
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(name);
        if (decoder.hasError()) {
            entries.names_not_utf8 << parent.filePath(text);
            continue;
        }
        if (text.startsWith(QLatin1Char('.')))
            continue; // hidden, or the folder itself and its parent
        const QFileInfo info(parent.filePath(text));
        if (info.isFile())
            entries.files << text;
        else if (info.isDir())
            entries.folders << text;
    }
    ::closedir(dir);
#else
    entries.files = parent.entryList(QDir::Files);
    entries.folders = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
#endif
    std::sort(entries.files.begin(), entries.files.end(), natural_less);
    std::sort(entries.folders.begin(), entries.folders.end(), natural_less);
    return entries;
}

// The files of a folder, of its subtitle folders and of their folders (one per episode), as
// `prefix` + their path in it; the names of the folder itself that are no UTF-8 text go to
// `not_utf8`.
void list_folder(const QString& folder, const QString& prefix, QStringList& videos,
                 QStringList& others, QStringList& not_utf8) {
    const QDir dir(folder);
    const FolderEntries entries = read_folder(folder);
    not_utf8 << entries.names_not_utf8;
    for (const QString& name : entries.files) {
        if (has_video_suffix(name))
            videos << prefix + name;
        else
            others << prefix + name;
    }
    for (const QString& sub : entries.folders) {
        if (!is_subtitle_folder(sub))
            continue;
        const FolderEntries subtitles = read_folder(dir.filePath(sub));
        const QString sub_prefix = prefix + sub + QLatin1Char('/');
        for (const QString& name : subtitles.files)
            others << sub_prefix + name;
        for (const QString& episode : subtitles.folders) {
            const QString episode_folder = dir.filePath(sub + QLatin1Char('/') + episode);
            for (const QString& name : read_folder(episode_folder).files)
                others << sub_prefix + episode + QLatin1Char('/') + name;
        }
    }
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

// A dropped file as the batch sees it: its own name in its folder with the folder's links
// resolved, the name a listing of that folder gives.
QString as_listed(const QFileInfo& file) {
    return resolved_input_path(file.absolutePath()) + QLatin1Char('/') + file.fileName();
}

// Several names of one video (a link beside its target, a folder dropped with one of its
// videos) make one row: the name that is no link, else the first.
QStringList one_name_per_video(QStringList videos) {
    std::sort(videos.begin(), videos.end(), natural_less);
    videos.removeDuplicates();
    QHash<QString, QString> name_of_target;
    for (const QString& video : std::as_const(videos)) {
        const QString target = resolved_input_path(video);
        const auto kept = name_of_target.constFind(target);
        if (kept == name_of_target.cend() || (*kept != target && video == target))
            name_of_target.insert(target, video);
    }
    QStringList kept = name_of_target.values();
    std::sort(kept.begin(), kept.end(), natural_less);
    return kept;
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
    QStringList not_utf8; // named by the batch of a drop only
    list_folder(folder, QString(), videos, candidates, not_utf8);
    return match_sidecars(videos, candidates);
}

BatchMatch match_dropped_paths(const QStringList& paths) {
    // Videos are matched under the names they are listed by, in their folder with its links
    // resolved, however they came (a dropped folder or a dropped file): a link finds the
    // sidecars beside it. The jobs then take every file's target, as the pages do.
    QStringList videos;
    QStringList folder_videos; // every video of the listed folders, dropped or not
    QStringList candidates;
    QStringList not_utf8;
    QSet<QString> listed_folders;
    auto list_once = [&](const QString& folder) {
        if (listed_folders.contains(folder))
            return;
        listed_folders.insert(folder);
        list_folder(folder, folder + QLatin1Char('/'), folder_videos, candidates, not_utf8);
    };
    for (const QString& path : paths) {
        const QFileInfo info(QFileInfo(path).absoluteFilePath());
        if (info.isDir()) {
            const QString folder = resolved_input_path(info.absoluteFilePath());
            const qsizetype before = folder_videos.size();
            list_once(folder);
            // A show's folder: its seasons' episodes too.
            for (const QString& sub : read_folder(folder).folders)
                if (is_season_folder(sub))
                    list_once(resolved_input_path(folder + QLatin1Char('/') + sub));
            videos << folder_videos.mid(before);
        } else if (has_video_suffix(info.fileName())) {
            videos << as_listed(info);
            list_once(resolved_input_path(info.absolutePath()));
        }
    }
    // An earlier result is neither a video nor a sidecar, whether it was dropped or not.
    const QStringList earlier = earlier_outputs(folder_videos + videos);
    for (const QString& output : earlier) {
        videos.removeAll(output);
        folder_videos.removeAll(output);
    }
    videos = one_name_per_video(videos);
    // The folders' other videos are not part of the drop; an MP4 among them may still be a
    // sidecar. A video's other names are not.
    QSet<QString> targets;
    for (const QString& video : std::as_const(videos))
        targets.insert(resolved_input_path(video));
    for (const QString& video : std::as_const(folder_videos))
        if (!targets.contains(resolved_input_path(video)))
            candidates << video;

    BatchMatch match = match_sidecars(videos, candidates);
    for (VideoSidecars& video : match.videos) {
        video.video = resolved_input_path(video.video);
        for (Sidecar& sidecar : video.sidecars)
            sidecar.path = resolved_input_path(sidecar.path);
    }
    for (const QString& name : std::as_const(not_utf8))
        match.unmatched.append(
            {.path = name, .reason = UnmatchedReason::NameNotUtf8, .videos = {}});
    return match;
}

} // namespace quillane
