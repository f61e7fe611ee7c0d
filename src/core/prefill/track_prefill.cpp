/*
 * Derives the starting audio, subtitle and video states from a media report, with the file name as
 * a second source. The automatic functions choose a track id, and the audio and subtitle prefills
 * turn an id back into a report track through track_with_id. No id, or one not in the report,
 * gives a null track; the helpers answer that with an empty title, unset flags and a language from
 * the name, so a state still comes back. Video skips the ids and takes the first track.
 */
#include "core/prefill/track_prefill.h"

#include "core/media/file_name_words.h"
#include "core/media/media_flags.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quillane {

namespace {
// The path's suffix is lower-cased and has no dot, so candidates must be written the same way.
bool has_suffix(const QString& file_path, std::initializer_list<QLatin1String> suffixes) {
    const QString suffix = QFileInfo(file_path).suffix().toLower();
    for (const QLatin1String& candidate : suffixes)
        if (suffix == candidate)
            return true;
    return false;
}

// A given rule name replaces the file's own name in the name-based rules; input_file in the state
// keeps the real path.
QString name_for_rules(const QString& file_path, const RuleName& rule_name) {
    return rule_name ? *rule_name : QFileInfo(file_path).fileName();
}

// Adds up the counts in the first general track, a missing one as 0. Menus count too: one audio
// stream plus one menu gives 2, which takes prefill_audio_state off its single-stream branch.
int stream_count(const MediaInfoReport& report) {
    if (report.general_tracks.empty())
        return 0;
    const MediaInfoTrack& general = report.general_tracks.front();
    int count = 0;
    for (const char* key : {"count_of_video_streams", "count_of_audio_streams",
                            "count_of_text_streams", "count_of_menu_streams"}) {
        count += general.get_int(QLatin1String(key)).value_or(0);
    }
    return count;
}

// An id that is missing or 0 becomes 1; absent is returned just for an empty list.
std::optional<int> first_track_id(const std::vector<MediaInfoTrack>& tracks) {
    if (tracks.empty())
        return std::nullopt;
    const std::optional<int> id = tracks.front().track_id();
    return id && *id != 0 ? *id : 1;
}

QString track_title(const MediaInfoTrack* track) {
    return track ? track->get(QStringLiteral("title")).value_or(QString()) : QString();
}

bool track_flag(const MediaInfoTrack* track, const QString& flag) {
    return track && media_flag_set(*track, flag);
}
} // namespace

// A language in the track settles the matter, whatever find_language returns for it; the name is
// consulted only when the track has none.
const Language* prefill_language(const MediaInfoTrack* track, const QString& name) {
    const QString track_language =
        track ? track->get(QStringLiteral("language")).value_or(QString()) : QString();
    if (!track_language.isEmpty())
        return find_language(track_language.toLower());
    return detect_language_from_filename(QFileInfo(name).fileName());
}

// source_delay wins by being present: if it is there but gives no integer, the result is 0 and
// "delay" is not tried.
int delay_from_track(const MediaInfoTrack& track) {
    const QString key = track.get(QStringLiteral("source_delay")) ? QStringLiteral("source_delay")
                                                                  : QStringLiteral("delay");
    return track.get_int(key).value_or(0);
}

// "film DELAY -120ms.ac3" gives -120. The "ms" must follow the digits directly, and a number too
// large for int gives 0, as toInt() does on failure.
int delay_from_file_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("DELAY[_\\s]+(-?\\d+)ms"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QFileInfo(name).completeBaseName());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool forced_from_file_name(const QString& name) {
    const QString lower = QFileInfo(name).fileName().toLower();
    return lower.contains(QLatin1String("forced")) || lower.contains(QLatin1String("foreign"));
}

bool is_audio_container(const QString& file_path) {
    return has_suffix(file_path, {QLatin1String("mp4"), QLatin1String("m4a")});
}

bool is_subtitle_container(const QString& file_path) {
    return has_suffix(file_path, {QLatin1String("mp4"), QLatin1String("m4v")});
}

// The result points into the given vector, so it must not outlive the report. If an id occurs
// twice, the first track wins.
const MediaInfoTrack* track_with_id(const std::vector<MediaInfoTrack>& tracks,
                                    std::optional<int> id) {
    if (!id)
        return nullptr;
    for (const MediaInfoTrack& track : tracks) {
        if (track.track_id() == id)
            return &track;
    }
    return nullptr;
}

std::optional<int> automatic_audio_track_id(const MediaInfoReport& report, const QString&) {
    return first_track_id(report.audio_tracks);
}

// For any suffix but mp4 or m4v there is no id, even when the report lists text tracks.
std::optional<int> automatic_subtitle_track_id(const MediaInfoReport& report,
                                               const QString& file_path) {
    return is_subtitle_container(file_path) ? first_track_id(report.text_tracks) : std::nullopt;
}

AudioState prefill_audio_state(const MediaInfoReport& report, const QString& file_path,
                               std::optional<int> track_id, const RuleName& rule_name) {
    const MediaInfoTrack* track = track_with_id(report.audio_tracks, track_id);
    const QString name = name_for_rules(file_path, rule_name);
    const int streams = stream_count(report);
    // With a single stream the delay comes from the name alone, and the track's own value is
    // ignored. With several it comes from the chosen track, or stays 0 without one. A report that
    // counts no streams also leaves 0.
    int delay = 0;
    if (streams == 1)
        delay = delay_from_file_name(name);
    else if (streams > 1 && track)
        delay = delay_from_track(*track);
    return AudioState{.input_file = file_path,
                      .language = prefill_language(track, name),
                      .title = track_title(track),
                      .delay_ms = delay,
                      .default_ = track_flag(track, QStringLiteral("default")),
                      .track_id = track_id};
}

SubtitleState prefill_subtitle_state(const MediaInfoReport& report, const QString& file_path,
                                     std::optional<int> track_id, const RuleName& rule_name) {
    const MediaInfoTrack* track = track_with_id(report.text_tracks, track_id);
    const QString name = name_for_rules(file_path, rule_name);
    // Name hints apply to plain subtitle files only and can only switch a flag on:
    // "film.forced.srt" becomes forced without a track flag, while "film.forced.mp4" needs the
    // flag in its track.
    const bool plain_file = !is_subtitle_container(file_path);
    bool forced = track_flag(track, QStringLiteral("forced"));
    if (!forced && plain_file)
        forced = forced_from_file_name(name);
    bool is_default = track_flag(track, QStringLiteral("default"));
    if (!is_default && plain_file)
        is_default = default_from_file_name(name);
    return SubtitleState{.input_file = file_path,
                         .language = prefill_language(track, name),
                         .title = track_title(track),
                         .default_ = is_default,
                         .forced = forced,
                         .track_id = track_id,
                         .hearing_impaired = plain_file && hearing_impaired_from_file_name(name)};
}

// Further video tracks are ignored. Unlike audio, the delay is read from the track whatever the
// stream count, never from the name.
std::optional<VideoState> prefill_video_state(const MediaInfoReport& report,
                                              const QString& file_path) {
    if (report.video_tracks.empty())
        return std::nullopt;
    const MediaInfoTrack& track = report.video_tracks.front();
    return VideoState{.input_file = file_path,
                      .language = prefill_language(&track, file_path),
                      .title = track_title(&track),
                      .delay_ms = delay_from_track(track)};
}

// These specializations let template code choose the prefill by state type; both forward their
// arguments unchanged.
template <>
AudioState prefill_track_state<AudioState>(const MediaInfoReport& report, const QString& file_path,
                                           std::optional<int> track_id, const RuleName& rule_name) {
    return prefill_audio_state(report, file_path, track_id, rule_name);
}

template <>
SubtitleState
prefill_track_state<SubtitleState>(const MediaInfoReport& report, const QString& file_path,
                                   std::optional<int> track_id, const RuleName& rule_name) {
    return prefill_subtitle_state(report, file_path, track_id, rule_name);
}

} // namespace quillane
