/*
 * Adds videos with their sidecar files to the queue as one batch. The given paths are resolved and
 * matched into videos, each video is drafted into a job, and its output path is tested against the
 * queue, the rest of the batch and the disk. Jobs are collected first and handed to the queue
 * together after the loop, so an error thrown before that point leaves the queue as it was.
 * Problems of a single video are printed and counted without stopping the others.
 */
#include "core/batch/batch_job.h"
#include "core/batch/batch_text.h"
#include "core/batch/folder_sidecars.h"
#include "core/commands/command_error.h"
#include "core/commands/queue_commands.h"
#include "core/commands/shown_text.h"
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/tags/tags_summary.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quillane {

namespace {
// Passed to draft_batch_job() as its way to read a media file; only the report of the media info
// is kept.
MediaInfoReport read_report(const QString& path) {
    return get_media_info(path).report;
}

// A path as printed: the system's separators, control characters made visible.
QString native(const QString& path) {
    return shown_text(QDir::toNativeSeparators(path));
}

// "audio: English (Default); subtitles: English (Forced), French; chapters; tags: S01E03 · Pilot".
QString tracks_text(const MuxJob& job) {
    // Groups without tracks are left out, so a job with nothing but its picture reads "video
    // only".
    QStringList parts;
    QStringList audio;
    for (const AudioState& track : job.audio_tracks)
        audio << track_text(track.language, track.title, track.default_, false);
    if (!audio.isEmpty())
        parts << QStringLiteral("audio: ") + audio.join(QStringLiteral(", "));
    QStringList subtitles;
    for (const SubtitleState& track : job.subtitle_tracks)
        subtitles << track_text(track.language, track.title, track.default_, track.forced,
                                track.hearing_impaired);
    if (!subtitles.isEmpty())
        parts << QStringLiteral("subtitles: ") + subtitles.join(QStringLiteral(", "));
    if (job.chapters && job.chapters->has_chapters())
        parts << QStringLiteral("chapters");
    // A job without tags and one whose summary is empty are treated alike: no "tags: " part.
    if (const QString tags = job.tags ? tags_summary(*job.tags) : QString(); !tags.isEmpty())
        parts << QStringLiteral("tags: ") + tags;
    return parts.isEmpty() ? QStringLiteral("video only") : parts.join(QStringLiteral("; "));
}

// The output folder, made when missing; throws when it cannot be made or written.
QString prepared_output_dir(const QString& given) {
    const QString dir = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    // Tested before mkpath() so that a file in the way gets a message of its own.
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        throw CommandError(QStringLiteral("the output folder %1 is a file").arg(native(dir)));
    if (!QDir().mkpath(dir))
        throw CommandError(QStringLiteral("cannot make the output folder %1").arg(native(dir)));
    if (!QFileInfo(dir).isWritable())
        throw CommandError(QStringLiteral("cannot write to the output folder %1").arg(native(dir)));
    return dir;
}

// Outputs of the jobs that are waiting or running: a second job for one would write it twice.
QHash<QString, QUuid> pending_outputs(const QueueManager& queue) {
    // Keyed by the cleaned path, as command_add() looks outputs up by plain string comparison.
    // Jobs in any other state are left out, so their outputs can be queued again.
    QHash<QString, QUuid> outputs;
    for (const JobSummary& job : queue.get_job_summaries())
        if (job.status == JobStatus::QUEUED || job.status == JobStatus::PROCESSING)
            outputs.insert(QDir::cleanPath(job.output_file), job.job_id);
    return outputs;
}
} // namespace

int command_add(QueueManager& queue, const QueueRequest& request, CommandOutput& output) {
    const QDir working_dir(request.working_dir);
    QStringList paths;
    // Relative paths count from the request's working directory, not from that of the process
    // running this. All arguments are checked before the output folder is made, so a mistyped one
    // has no effect on disk.
    for (const QString& given : request.arguments) {
        const QFileInfo info(working_dir.absoluteFilePath(given));
        if (!info.exists())
            throw CommandError(QStringLiteral("%1: no such file or folder").arg(shown_text(given)));
        paths << info.absoluteFilePath();
    }
    const QString output_dir =
        request.output_dir.isEmpty()
            ? QString()
            : prepared_output_dir(working_dir.absoluteFilePath(request.output_dir));

    // Unmatched files are printed before the test for videos, so they are still listed when the
    // command then ends for want of a video.
    const BatchMatch match = match_dropped_paths(paths);
    for (const UnmatchedSidecar& file : match.unmatched)
        output.out(QStringLiteral("unmatched ") + shown_text(unmatched_text(file)));
    if (match.videos.isEmpty())
        throw CommandError(
            QStringLiteral("no video files in %1").arg(shown_text(request.arguments.join(", "))));

    const QString name_template =
        request.name_template.isEmpty() ? Conf().output_name() : request.name_template;
    // Read once before the loop, which is enough for jobs queued earlier. The outputs of this
    // batch are not in it, since its jobs are added only at the end; batch_outputs keeps track of
    // those.
    const QHash<QString, QUuid> pending = pending_outputs(queue);
    QHash<QString, QString> batch_outputs; // output -> the video of this batch that writes it
    std::vector<MuxJob> jobs;
    QStringList existing;
    // Counts the videos that make the command end with EXIT_FAILED. Skipped ones are not counted,
    // so repeating a command whose jobs are still waiting is no failure.
    int refused = 0;
    for (const VideoSidecars& video : match.videos) {
        const QString name = native(video.video);
        const BatchDraft draft = draft_batch_job(video, &read_report, output_dir, name_template);
        if (!draft.job) {
            output.err(QStringLiteral("quillane-cli: %1: %2").arg(name, shown_text(draft.problem)));
            ++refused;
            continue;
        }
        const QString output_file = QDir::cleanPath(draft.job->output_file);
        const QString folder = QFileInfo(output_file).absolutePath();
        // A name template may put outputs in folders of their own ("{show}/Season {season}").
        QDir().mkpath(folder);
        // Also catches a folder that mkpath() could not make, as isWritable() is false for a path
        // that does not exist.
        if (!QFileInfo(folder).isWritable()) {
            output.err(QStringLiteral("quillane-cli: %1: cannot write to the output folder %2")
                           .arg(name, native(folder)));
            ++refused;
        } else if (pending.contains(output_file)) {
            output.out(QStringLiteral("skipped %1: already in the queue as %2")
                           .arg(name, short_id(pending.value(output_file))));
        } else if (batch_outputs.contains(output_file)) {
            // With the template "{video}_new" and one output folder, "a/E01.mkv" and "b/E01.mkv"
            // both lead to "E01_new.mp4". The first in the batch's order keeps it.
            output.err(
                QStringLiteral("quillane-cli: %1: same output as %2 (%3)")
                    .arg(name, native(batch_outputs.value(output_file)), native(output_file)));
            ++refused;
        } else if (QFileInfo::exists(output_file) &&
                   request.existing != ExistingOutput::Overwrite) {
            // Collected instead of thrown at once, so that the error after the loop names every
            // existing output.
            if (request.existing == ExistingOutput::Fail)
                existing << native(output_file);
            else
                output.out(QStringLiteral("skipped %1: %2 exists").arg(name, native(output_file)));
        } else {
            batch_outputs.insert(output_file, video.video);
            jobs.push_back(*draft.job);
        }
    }
    // Must stay ahead of add_jobs(): one existing output then holds back the whole batch,
    // including the jobs already collected.
    if (!existing.isEmpty())
        throw CommandError(QStringLiteral("%1 output file(s) exist, nothing added: %2")
                               .arg(existing.size())
                               .arg(existing.join(QStringLiteral(", "))),
                           EXIT_FAILED);

    queue.add_jobs(jobs);
    // Jobs the file missed are gone when the owner ends: nothing was added for a later run.
    if (const std::optional<QString> problem = queue.save_problem()) {
        // Goes by the ids the drafts already carry, so only this batch's jobs are taken out again
        // and older ones stay.
        for (const MuxJob& job : jobs)
            queue.remove_job(job.job_id);
        throw CommandError(
            QStringLiteral("the jobs could not be saved, nothing added: %1").arg(*problem));
    }
    // All values go into one arg() call, which fills the places in a single pass: a "%2" within a
    // file name is not taken for a place.
    for (const MuxJob& job : jobs)
        output.out(QStringLiteral("added %1 %2 -> %3 (%4)")
                       .arg(short_id(job.job_id), native(job.video->input_file),
                            native(job.output_file), shown_text(tracks_text(job))));
    // One refused video is enough: with ten videos and one refusal, up to nine jobs are added and
    // the status is still EXIT_FAILED.
    return refused > 0 ? EXIT_FAILED : EXIT_OK;
}

} // namespace quillane
