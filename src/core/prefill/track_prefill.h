#pragma once

#include "core/media/media_info_report.h"
#include "core/track_states.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillane {

// What a page fills in from a file and its MediaInfo report before the user changes anything.
// The input pages and the batch both build their track states here, so a batch job holds what
// the pages would have shown for the same files.

// The file-name rules (language, delay, forced) read a name: on the pages the file's own name; in
// a batch only the words after the video's base name, so that a word of the show's title is not
// taken for a language code. Absent means the file's own name.
using RuleName = std::optional<QString>;

// The language of a track: the track's own language decides alone (an unknown one gives none);
// only a track without one, or no track, lets the name speak ("Show.en.srt").
const Language* prefill_language(const MediaInfoTrack* track, const QString& name);

// A track's delay in ms: its source_delay, else its delay, else 0 (also for one that is no
// number).
int delay_from_track(const MediaInfoTrack& track);

// "DELAY 250ms" or "DELAY_-80ms" in the name (any letter case, not in the extension), else 0.
int delay_from_file_name(const QString& name);

// Whether the name says the subtitles are forced ("forced" or "foreign", any letter case).
bool forced_from_file_name(const QString& name);

// Whether the page picks its track out of this file by id: an MP4 container (.mp4 and .m4a for
// audio, .mp4 and .m4v for subtitles).
bool is_audio_container(const QString& file_path);
bool is_subtitle_container(const QString& file_path);

// The track of these whose ID is `id`; nullptr when there is none.
const MediaInfoTrack* track_with_id(const std::vector<MediaInfoTrack>& tracks,
                                    std::optional<int> id);

// The id a page stands for when nobody picks a track: the first track's (MP4Box numbers the one
// track of a raw stream 1, so a track without an id gets 1). Audio files always get one;
// subtitle files only when they are containers. Nothing when the file has no such track.
std::optional<int> automatic_audio_track_id(const MediaInfoReport& report,
                                            const QString& file_path);
std::optional<int> automatic_subtitle_track_id(const MediaInfoReport& report,
                                               const QString& file_path);

// The state a page shows for a file whose track `track_id` it stands for. The track's language,
// title and Default flag count only when a track has that id; the delay of a one-stream file
// comes from its name, of a container from the track; Forced and Default come from the track,
// and for a plain subtitle file also from its name, as Hearing impaired does
// (core/media/file_name_words.h).
AudioState prefill_audio_state(const MediaInfoReport& report, const QString& file_path,
                               std::optional<int> track_id, const RuleName& rule_name = {});
SubtitleState prefill_subtitle_state(const MediaInfoReport& report, const QString& file_path,
                                     std::optional<int> track_id, const RuleName& rule_name = {});
// The video page shows the first video track; nothing when the file has none.
std::optional<VideoState> prefill_video_state(const MediaInfoReport& report,
                                              const QString& file_path);

// One name for both kinds of track page.
template <class State>
State prefill_track_state(const MediaInfoReport& report, const QString& file_path,
                          std::optional<int> track_id, const RuleName& rule_name = {});

} // namespace quillane
