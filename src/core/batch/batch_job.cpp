/*
 * Builds one mux job from a video and its matched sidecars, or gives the reason why there is none.
 * The video is taken first, as it sets the base that sidecars add tracks to and whose chapters
 * they may replace. Any file that cannot be taken throws a Refusal, which draft_batch_job turns
 * into the draft's problem. Once all files are in, the Default flags are settled, then the output
 * path is chosen from the finished tags, and last that path is checked against the inputs.
 */
#include "core/batch/batch_job.h"

#include "core/batch/output_name.h"
#include "core/media/own_text_track.h"
#include "core/prefill/chapter_file.h"
#include "core/prefill/input_path.h"
#include "core/prefill/output_path.h"
#include "core/prefill/track_prefill.h"
#include "core/prefill/video_import.h"
#include "core/tags/tag_filling.h"

#include <QFileInfo>

#include <exception>

namespace quillane {

namespace {
// A page takes a file or refuses it with a message; the batch names the file and the reason.
class Refusal : public std::exception {
public:
    explicit Refusal(QString text) : text(std::move(text)) {}
    // A fixed word only, since the message for the user is a QString and is read from text.
    const char* what() const noexcept override { return "refused"; }
    QString text;
};

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

MediaInfoReport read_or_refuse(const ReportReader& read, const QString& path) {
    // Whatever standard exception the reader throws becomes a Refusal, the only type
    // draft_batch_job catches.
    try {
        return read(path);
    } catch (const std::exception& e) {
        throw Refusal(QStringLiteral("%1 cannot be read: %2")
                          .arg(file_name(path), QString::fromUtf8(e.what())));
    }
}

// The name the sidecar's file-name rules read: its words after the video's base name, between
// separators, with its suffix.
RuleName rule_name(const Sidecar& sidecar) {
    // With the tail "en.forced" and an .srt file the result is ".en.forced.srt"; with an empty
    // tail it is just ".srt", without a doubled dot.
    const QString suffix = QLatin1Char('.') + QFileInfo(sidecar.path).suffix();
    return sidecar.tail.isEmpty() ? suffix : QLatin1Char('.') + sidecar.tail + suffix;
}

// Only one track of a kind can be Default: a page that turns it on takes it from the others,
// so the last one taken keeps it.
template <class State> void keep_last_default(std::vector<State>& states) {
    bool seen = false;
    // Walks from the back, so the first Default met is the last one added. Flags of true, false,
    // true become false, false, true; a list without a Default stays without one.
    for (auto it = states.rbegin(); it != states.rend(); ++it) {
        if (it->default_ && seen)
            it->default_ = false;
        seen = seen || it->default_;
    }
}

// The pages export their titles trimmed.
template <class State> State as_exported(State state) {
    state.title = state.title.trimmed();
    return state;
}

// Fills the job from the video file alone: its video track, the further tracks it offers, chapters
// and tags. The single report read here serves all of these steps.
void take_video(MuxJob& job, const QString& path, const ReportReader& read) {
    const MediaInfoReport report = read_or_refuse(read, path);
    std::optional<VideoState> video = prefill_video_state(report, path);
    if (!video)
        throw Refusal(QStringLiteral("No video track found in file: %1").arg(path));
    job.video = as_exported(std::move(*video));
    std::optional<QString> chapters;
    // When the file offers a track import, its chapters count as one of the rows and are taken
    // only if the import lists them. Otherwise they are read from the report directly.
    if (offers_track_import(report, path)) {
        const ImportedTracks imported = every_importable_track(importable_tracks(report, path));
        for (const int id : imported.audio)
            job.audio_tracks.push_back(as_exported(prefill_audio_state(report, path, id)));
        for (const int id : imported.subtitle)
            job.subtitle_tracks.push_back(as_exported(prefill_subtitle_state(report, path, id)));
        if (imported.chapters)
            chapters = video_chapters(report);
    } else {
        chapters = video_chapters(report);
    }
    // The chapters stay unset when the video has none, so an absent state means no chapters rather
    // than empty ones.
    if (chapters)
        job.chapters = ChapterState{.chapters = chapters};
    FilledTags filled = fill_tags(path, &report);
    // Empty tags leave job.tags unset, and batch_output_path then gets a null pointer for them.
    if (!filled.tags.is_empty())
        job.tags = std::move(filled.tags);
}

// Adds one sidecar to a job that take_video has already filled. Tracks are appended, so sidecar
// tracks follow the video's own and win the Default flag in keep_last_default.
void take_sidecar(MuxJob& job, const Sidecar& sidecar, const ReportReader& read) {
    const QString& path = sidecar.path;
    if (sidecar.kind == SidecarKind::Chapters) {
        QString text;
        try {
            text = read_chapter_text_file(path);
        } catch (const std::exception& e) {
            throw Refusal(QString::fromUtf8(e.what()));
        }
        // Replaces chapters from the video or an earlier sidecar. A file with nothing visible in
        // it is accepted without a refusal and leaves those chapters as they were.
        if (has_visible_text(text))
            job.chapters = ChapterState{.chapters = text};
        return;
    }
    const MediaInfoReport report = read_or_refuse(read, path);
    // A sidecar of the kind AudioOrSubtitle turns both flags on, so a file that holds audio and
    // text tracks adds one track to each list.
    const bool audio_page =
        sidecar.kind == SidecarKind::Audio || sidecar.kind == SidecarKind::AudioOrSubtitle;
    const bool subtitle_page =
        sidecar.kind == SidecarKind::Subtitle || sidecar.kind == SidecarKind::AudioOrSubtitle;
    bool taken = false;
    if (audio_page && !report.audio_tracks.empty()) {
        job.audio_tracks.push_back(as_exported(prefill_audio_state(
            report, path, automatic_audio_track_id(report, path), rule_name(sidecar))));
        taken = true;
    }
    if (subtitle_page && !report.text_tracks.empty()) {
        job.subtitle_tracks.push_back(as_exported(prefill_subtitle_state(
            report, path, automatic_subtitle_track_id(report, path), rule_name(sidecar))));
        taken = true;
    }
    // Reached with nothing taken when the report has no track of the wanted kind, even if it has
    // others: an Audio sidecar with only text tracks is refused.
    if (!taken) {
        const QString noun = sidecar.kind == SidecarKind::Audio ? QStringLiteral("audio")
                             : sidecar.kind == SidecarKind::Subtitle
                                 ? QStringLiteral("subtitle")
                                 : QStringLiteral("audio or subtitle");
        // Both values go in through one arg() call, so a "%2" inside the file name is not taken
        // for a placeholder.
        QString text =
            QStringLiteral("%1 does not contain any %2 tracks.").arg(file_name(path), noun);
        // A timed-text file or a VobSub index is checked by us, and the check says why it failed.
        const QString why = subtitle_page ? own_text_track_problem(path) : QString();
        if (!why.isEmpty())
            text += QLatin1Char(' ') + why;
        throw Refusal(text);
    }
}
} // namespace

QString batch_output_path(const QString& video, const JobTags* tags, const QString& output_folder,
                          const QString& name_template, QString* problem) {
    // The default name needs neither tags nor a template, and this path leaves `problem`
    // untouched. A caller should therefore pass in an empty string, as draft_batch_job does.
    if (name_template.isEmpty() || name_template == DEFAULT_OUTPUT_NAME)
        return output_folder.isEmpty() ? proposed_output_path(video)
                                       : proposed_output_path_in(video, output_folder);
    const OutputName named = output_name_from_template(name_template, video, tags, output_folder);
    if (problem)
        *problem = named.problem;
    return named.path;
}

BatchDraft draft_batch_job(const VideoSidecars& match, const ReportReader& read,
                           const QString& output_folder, const QString& name_template) {
    BatchDraft draft{.video = match.video, .job = std::nullopt, .problem = {}};
    // Kept apart from the draft until every check has passed, so a draft with a problem never
    // carries a half-filled job.
    MuxJob job;
    try {
        take_video(job, match.video, read);
        for (const Sidecar& sidecar : match.sidecars)
            take_sidecar(job, sidecar, read);
    } catch (const Refusal& refusal) {
        draft.problem = refusal.text;
        return draft;
    }
    // Must wait until all sidecars are in, because a later track can take the Default flag from an
    // earlier one.
    keep_last_default(job.audio_tracks);
    keep_last_default(job.subtitle_tracks);
    QString name_problem;
    job.output_file = batch_output_path(match.video, job.tags ? &*job.tags : nullptr, output_folder,
                                        name_template, &name_problem);
    if (!name_problem.isEmpty()) {
        draft.problem = name_problem;
        return draft;
    }
    // Needs job.output_file, so it can only run after the path has been chosen.
    if (const QString input = input_that_is_the_output(job); !input.isEmpty()) {
        draft.problem = reads_its_output_problem(input);
        return draft;
    }
    draft.job = std::move(job);
    return draft;
}

QString input_that_is_the_output(const MuxJob& job) {
    // The output need not exist yet: its folder's links are resolved, its name kept.
    const QFileInfo output(job.output_file);
    const QString resolved_output =
        resolved_input_path(output.absolutePath()) + QLatin1Char('/') + output.fileName();
    // Chapter files are not compared: the job holds their text, already read, and not their path.
    QStringList inputs;
    if (job.video)
        inputs << job.video->input_file;
    for (const AudioState& track : job.audio_tracks)
        inputs << track.input_file;
    for (const SubtitleState& track : job.subtitle_tracks)
        inputs << track.input_file;
    // The first match is returned as the job spells it, not in its resolved form, and the order is
    // video, audio, subtitle.
    for (const QString& input : std::as_const(inputs))
        if (resolved_input_path(input) == resolved_output)
            return input;
    return {};
}

QString reads_its_output_problem(const QString& input) {
    return QStringLiteral("%1 is the output file of this job and cannot be one of its inputs.")
        .arg(file_name(input));
}

} // namespace quillane
