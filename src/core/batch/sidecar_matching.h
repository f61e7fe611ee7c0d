#pragma once

#include "core/media/language.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillane {

// Which page a sidecar file goes to, by its suffix (core/media/accepted_suffixes.h). An ".mp4"
// is accepted by the audio and the subtitle page alike: which of its tracks it offers is only
// known once it has been inspected.
enum class SidecarKind { Audio, Subtitle, AudioOrSubtitle, Chapters };

struct Sidecar {
    QString path; // as given
    SidecarKind kind = SidecarKind::Subtitle;
    // The words of its name after the video's base name, or after the episode key when it was
    // matched by that, without the suffix and the separators around them: "forced.eng",
    // "DELAY 250ms", "" for a name equal to the video's; in composed Unicode form. The pages'
    // own name rules read it.
    QString tail;
    // The language code found in the tail by detect_language_from_filename; nullptr for none.
    // Only the tail is read, so that a title word is not taken for a code.
    const Language* language = nullptr;
    // Matched through the episode key because no video's base name starts its name.
    bool by_episode_key = false;
};

struct VideoSidecars {
    QString video;
    QList<Sidecar> sidecars; // in natural order of their paths
};

// NameNotUtf8: a file whose name is no UTF-8 text, which cannot be opened by that name; its path
// shows the bytes that are no text as U+FFFD.
enum class UnmatchedReason { NoVideo, SeveralVideos, NameNotUtf8 };

struct UnmatchedSidecar {
    QString path;
    UnmatchedReason reason = UnmatchedReason::NoVideo;
    QStringList videos; // for SeveralVideos: those it matches equally well, in the videos' order
};

struct BatchMatch {
    // Every video, sidecars or not: by (season, episode) when every video has an episode key,
    // else in natural order.
    QList<VideoSidecars> videos;
    QList<UnmatchedSidecar> unmatched; // in natural order of their paths
};

// Gives each video the audio, subtitle and chapter files that belong to it. Paths are relative
// to a common folder, '/' between folders. A candidate belongs to the videos of its own folder
// and, when it lies in a folder named "Subs" or "Subtitles" (any letter case), to those of the
// folder above; in a folder inside such a folder ("Subs/Show.S01E02/2_English.srt") it belongs
// to the videos above "Subs" and is read as if its name began with its folder's name. Its name
// without the suffix must equal a video's base name (the name without its last suffix) or start
// with it and a separator ('.', '_', '-', ' '); letter case and Unicode composition do not matter.
// The longest such base name wins ("Movie.Extended.eng.srt" is Movie.Extended's, not Movie's). When
// no base name fits, a candidate's episode key
// ("S01E02", "1x02") that exactly one of those videos has too gives it to that video. A ".txt"
// is chapters only as "<base>.txt" or "<base>.chapters.txt". A candidate that fits no video, or
// several equally, is unmatched, never given to two. Candidates with a suffix no track page
// accepts, and those that are one of the videos, are not sidecars and are left out.
BatchMatch match_sidecars(const QStringList& videos, const QStringList& candidates);

} // namespace quillane
