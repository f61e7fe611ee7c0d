#include "core/batch/sidecar_matching.h"

#include "core/batch/episode_key.h"
#include "core/batch/natural_order.h"
#include "core/media/accepted_suffixes.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace quillane {

namespace {
const QString SEPARATORS = QStringLiteral("._- ");

bool is_separator(QChar c) {
    return SEPARATORS.contains(c);
}

QString without_separators_around(QStringView text) {
    while (!text.isEmpty() && is_separator(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && is_separator(text.back()))
        text.chop(1);
    return text.toString();
}

// A path cut into its folder, its name without the last suffix and that suffix (lower case, with
// its dot). The name is composed (NFC): macOS hands out decomposed names, downloads are composed.
struct PathParts {
    QString folder;
    QString stem;
    QString suffix;
};

PathParts split_path(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return {.folder = slash < 0 ? QString() : path.left(slash),
            .stem = (dot < 0 ? name : name.left(dot)).normalized(QString::NormalizationForm_C),
            .suffix = dot < 0 ? QString() : name.mid(dot).toLower()};
}

bool is_subtitle_folder_name(QStringView name) {
    return name.compare(u"subs", Qt::CaseInsensitive) == 0 ||
           name.compare(u"subtitles", Qt::CaseInsensitive) == 0;
}

QString parent_folder(const QString& folder) {
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : folder.left(slash);
}

QStringView last_folder_name(const QString& folder) {
    return QStringView(folder).sliced(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

// Where a file lies as seen from the videos: the folders whose videos it may belong to and,
// for a file in a folder of its own inside "Subs" ("Subs/Show.S01E02/2_English.srt"), that
// folder's name, which stands for the episode.
struct Whereabouts {
    QStringList folders;
    QString episode_folder;
};

Whereabouts whereabouts(const QString& folder) {
    if (folder.isEmpty())
        return {.folders = {folder}, .episode_folder = {}};
    if (is_subtitle_folder_name(last_folder_name(folder)))
        return {.folders = {folder, parent_folder(folder)}, .episode_folder = {}};
    const QString parent = parent_folder(folder);
    if (folder.contains(QLatin1Char('/')) && is_subtitle_folder_name(last_folder_name(parent))) {
        return {.folders = {parent_folder(parent)},
                .episode_folder =
                    last_folder_name(folder).toString().normalized(QString::NormalizationForm_C)};
    }
    return {.folders = {folder}, .episode_folder = {}};
}

std::optional<SidecarKind> sidecar_kind(const QString& suffix) {
    if (CHAPTER_SUFFIXES.contains(suffix))
        return SidecarKind::Chapters;
    const bool audio = AUDIO_SUFFIXES.contains(suffix);
    const bool subtitle = SUBTITLE_SUFFIXES.contains(suffix);
    if (audio && subtitle)
        return SidecarKind::AudioOrSubtitle;
    if (audio)
        return SidecarKind::Audio;
    if (subtitle)
        return SidecarKind::Subtitle;
    return std::nullopt;
}

bool is_chapters_tail(const QString& tail) {
    return tail.isEmpty() || tail.compare(QLatin1String("chapters"), Qt::CaseInsensitive) == 0;
}

struct Video {
    QString path;
    QString folder;
    QString base;
    std::optional<EpisodeKey> key;
    // What stands before the key, as show_of() gives it.
    QString show;
};

// The show a name's episode key belongs to: the letters and digits before the key, in lower
// case, so that "Show.Name.S01E02" and "Show Name - S01E02" agree. Empty for a name that begins
// with its key.
QString show_of(const QString& stem, const EpisodeKeyInName& found) {
    QString show;
    for (const QChar c : QStringView(stem).first(found.start))
        if (c.isLetterOrNumber())
            show += c.toLower();
    return show;
}

struct Fit {
    qsizetype video;
    QString tail;
};

struct Candidate {
    PathParts parts;
    SidecarKind kind;
    QStringList folders;
    QString episode_folder;

    bool may_belong_to(const Video& video) const { return folders.contains(video.folder); }
    // A chapter file's tail must say chapters or nothing; any other file's tail is free.
    bool fits_tail(const QString& tail) const {
        return kind != SidecarKind::Chapters || is_chapters_tail(tail);
    }
};

// The videos whose base name starts the candidate's name (stem), the longest base only.
QList<Fit> fits_by_base_name(const Candidate& candidate, const QString& stem,
                             const QList<Video>& videos) {
    QList<Fit> fits;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < videos.size(); ++i) {
        const Video& video = videos[i];
        const qsizetype length = video.base.size();
        if (length == 0 || length < longest || !candidate.may_belong_to(video) ||
            !stem.startsWith(video.base, Qt::CaseInsensitive) ||
            (stem.size() > length && !is_separator(stem[length])))
            continue;
        QString tail = without_separators_around(QStringView(stem).sliced(length));
        if (!candidate.fits_tail(tail))
            continue;
        if (length > longest) {
            fits.clear();
            longest = length;
        }
        fits.append({.video = i, .tail = std::move(tail)});
    }
    return fits;
}

QList<Fit> fits_by_episode_key(const Candidate& candidate, const QString& stem,
                               const QList<Video>& videos) {
    QList<Fit> fits;
    const std::optional<EpisodeKeyInName> found = find_episode_key(stem);
    if (!found)
        return fits;
    QString tail = without_separators_around(QStringView(stem).sliced(found->end));
    if (!candidate.fits_tail(tail))
        return fits;
    // Another show's episode with the same number is never this one's: a name that leaves the
    // show out ("S01E02.en.srt") fits any video of its folder, a name that gives it only the
    // same show's (one may say more of it than the other, a year say: "Show.2019.S01E02").
    const QString show = show_of(stem, *found);
    for (qsizetype i = 0; i < videos.size(); ++i) {
        const Video& video = videos[i];
        if (video.key == found->key && candidate.may_belong_to(video) &&
            (show.startsWith(video.show) || video.show.startsWith(show)))
            fits.append({.video = i, .tail = tail});
    }
    return fits;
}

const Language* language_in_tail(const QString& tail, const QString& suffix) {
    if (tail.isEmpty())
        return nullptr;
    // The rule reads a whole file name: a code needs a separator on either side or the name's
    // start or end, and the last suffix is not part of it.
    return detect_language_from_filename(QLatin1Char('.') + tail + suffix);
}

// The videos in natural order of their paths; by (season, episode) when every one has an
// episode key, so that "Show - S01E03 - Title" comes after E02 although its name sorts first.
QList<Video> videos_in_order(QStringList paths) {
    paths.removeDuplicates();
    std::sort(paths.begin(), paths.end(), natural_less);
    QList<Video> videos;
    for (const QString& path : std::as_const(paths)) {
        PathParts parts = split_path(path);
        const std::optional<EpisodeKeyInName> found = find_episode_key(parts.stem);
        videos.append({.path = path,
                       .folder = parts.folder,
                       .base = parts.stem,
                       .key = found ? std::optional(found->key) : std::nullopt,
                       .show = found ? show_of(parts.stem, *found) : QString()});
    }
    if (std::all_of(videos.cbegin(), videos.cend(), [](const Video& v) { return v.key; })) {
        std::stable_sort(videos.begin(), videos.end(),
                         [](const Video& a, const Video& b) { return *a.key < *b.key; });
    }
    return videos;
}
} // namespace

BatchMatch match_sidecars(const QStringList& videos, const QStringList& candidates) {
    const QList<Video> parsed = videos_in_order(videos);
    QStringList video_paths;
    BatchMatch result;
    for (const Video& video : parsed) {
        video_paths << video.path;
        result.videos.append({.video = video.path, .sidecars = {}});
    }

    const QSet<QString> video_set(video_paths.cbegin(), video_paths.cend());
    QSet<QString> seen;
    for (const QString& path : candidates) {
        if (video_set.contains(path) || seen.contains(path))
            continue;
        seen.insert(path);
        PathParts parts = split_path(path);
        const std::optional<SidecarKind> kind = sidecar_kind(parts.suffix);
        if (!kind)
            continue;
        Whereabouts where = whereabouts(parts.folder);
        const Candidate candidate{.parts = std::move(parts),
                                  .kind = *kind,
                                  .folders = std::move(where.folders),
                                  .episode_folder = std::move(where.episode_folder)};

        // A file in an episode's folder is read as if its name began with the folder's.
        QStringList names{candidate.parts.stem};
        if (!candidate.episode_folder.isEmpty())
            names << candidate.episode_folder + QLatin1Char('.') + candidate.parts.stem;
        QList<Fit> fits;
        bool by_key = false;
        for (const QString& name : std::as_const(names)) {
            fits = fits_by_base_name(candidate, name, parsed);
            by_key = fits.isEmpty();
            if (by_key)
                fits = fits_by_episode_key(candidate, name, parsed);
            if (!fits.isEmpty())
                break;
        }

        if (fits.size() == 1) {
            Fit& fit = fits.front();
            const Language* language = language_in_tail(fit.tail, candidate.parts.suffix);
            result.videos[fit.video].sidecars.append({.path = path,
                                                      .kind = *kind,
                                                      .tail = std::move(fit.tail),
                                                      .language = language,
                                                      .by_episode_key = by_key});
            continue;
        }
        UnmatchedSidecar unmatched{.path = path,
                                   .reason = fits.isEmpty() ? UnmatchedReason::NoVideo
                                                            : UnmatchedReason::SeveralVideos,
                                   .videos = {}};
        // Fits follow the videos' order already.
        for (const Fit& fit : std::as_const(fits))
            unmatched.videos.append(parsed[fit.video].path);
        result.unmatched.append(std::move(unmatched));
    }

    for (VideoSidecars& video : result.videos) {
        std::sort(video.sidecars.begin(), video.sidecars.end(),
                  [](const Sidecar& a, const Sidecar& b) { return natural_less(a.path, b.path); });
    }
    std::sort(result.unmatched.begin(), result.unmatched.end(),
              [](const UnmatchedSidecar& a, const UnmatchedSidecar& b) {
                  return natural_less(a.path, b.path);
              });
    return result;
}

} // namespace quillane
