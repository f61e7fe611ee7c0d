/*
 * Turns the files and folders given to an add command into queued jobs. The paths are checked
 * first, then the queue is opened; if a window owns it, the paths are handed over instead.
 * Otherwise they are matched into videos with their sidecars, and each video is drafted into a job
 * and tested against pending jobs, the rest of the batch and files on disk. The jobs that pass are
 * added in one call and reported only after the save check.
 */
#include "cli/cli_error.h"
#include "cli/cli_queue.h"
#include "cli/commands.h"
#include "core/batch/batch_job.h"
#include "core/batch/batch_text.h"
#include "core/batch/folder_sidecars.h"
#include "core/media/media_info.h"
#include "core/tags/tags_summary.h"
#if defined(QUILLANE_CLI_HANDS_OVER)
#include "instance/instance_channel.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quillane::cli {

namespace {
MediaInfoReport read_report(const QString& path) {
    return get_media_info(path).report;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// "audio: English (Default); subtitles: English (Forced), French; chapters; tags: S01E03 · Pilot".
QString tracks_text(const MuxJob& job) {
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
    // A tag set with an empty summary adds no part, so a job with nothing but such tags still
    // reads "video only".
    if (const QString tags = job.tags ? tags_summary(*job.tags) : QString(); !tags.isEmpty())
        parts << QStringLiteral("tags: ") + tags;
    return parts.isEmpty() ? QStringLiteral("video only") : parts.join(QStringLiteral("; "));
}

// The output folder, made when missing; throws when it cannot be made or written.
QString prepared_output_dir(const QString& given) {
    // Made absolute and cleaned, so "out/../done/" given in /srv becomes "/srv/done".
    const QString dir = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        throw CliError(QStringLiteral("the output folder %1 is a file").arg(native(dir)));
    if (!QDir().mkpath(dir))
        throw CliError(QStringLiteral("cannot make the output folder %1").arg(native(dir)));
    if (!QFileInfo(dir).isWritable())
        throw CliError(QStringLiteral("cannot write to the output folder %1").arg(native(dir)));
    return dir;
}

// Outputs of the jobs that are waiting or running: a second job for one would write it twice.
QHash<QString, QUuid> pending_outputs(const QueueManager& queue) {
    // Keys are cleaned paths compared as text, so a lookup must clean its path the same way. Jobs
    // in other states are left out and do not stop their output from being queued again.
    QHash<QString, QUuid> outputs;
    for (const JobSummary& job : queue.get_job_summaries())
        if (job.status == JobStatus::QUEUED || job.status == JobStatus::PROCESSING)
            outputs.insert(QDir::cleanPath(job.output_file), job.job_id);
    return outputs;
}
// The queue's owner is a window: the paths go to it over the single-instance channel, as a
// second start of the window would hand them over, and the window takes them as it takes files
// from outside (the batch dialog for folders and several videos, the pages for one video).
int hand_over_to_window(const QueueInUse& in_use, const QStringList& paths,
                        const CliOptions& options) {
    // The owner is told apart by the program name in its lock file: a quillane-cli has no window
    // to take the files.
    if (in_use.owner_application == CLI_APPLICATION_NAME)
        throw CliError(in_use.message() +
                       QStringLiteral(" (another quillane-cli; try again when it has ended)"));
#if defined(QUILLANE_CLI_HANDS_OVER)
    // Only paths cross the channel, so these options would be lost without a word; the command
    // refuses instead.
    if (!options.output_dir.isEmpty() || options.existing != ExistingOutput::Skip)
        throw CliError(in_use.message() +
                       QStringLiteral(" (the window is handed files only, without "
                                      "--output-dir or --existing: choose those in its dialog)"));
    const QString socket = instance_socket_name();
    if (socket.isEmpty() || !hand_over_to_running_instance(socket, paths))
        throw CliError(in_use.message() + QStringLiteral(" (no window listens to be handed the "
                                                         "files)"));
    for (const QString& path : paths)
        print_out(QStringLiteral("handed %1 to the Quillane window").arg(native(path)));
    print_err(QStringLiteral("quillane-cli: the queue is in use by a Quillane window: the files "
                             "were handed to it; add the jobs there"));
    // Success here means the files were delivered; this process has added no job.
    return EXIT_OK;
#else
    Q_UNUSED(paths);
    Q_UNUSED(options);
    throw CliError(in_use.message() +
                   QStringLiteral(" (files cannot be handed to a window on this system)"));
#endif
}
} // namespace

int command_add(const CliOptions& options) {
    QStringList paths;
    for (const QString& given : options.arguments) {
        const QFileInfo info(given);
        // One missing path ends the command before the output folder is made or the queue is
        // opened.
        if (!info.exists())
            throw CliError(QStringLiteral("%1: no such file or folder").arg(given));
        // Absolute, since a window that takes the paths need not share this process's working
        // directory.
        paths << info.absoluteFilePath();
    }
    const QString output_dir =
        options.output_dir.isEmpty() ? QString() : prepared_output_dir(options.output_dir);
    // Before any file is read: a queue in use makes the reading pointless.
    std::optional<CliQueue> opened;
    // The optional lets the queue be built inside the try and still live to the end of the
    // function, which matters because the references below point into it. Only QueueInUse leads to
    // the handover; other errors pass on to the caller.
    try {
        opened.emplace();
    } catch (const QueueInUse& in_use) {
        return hand_over_to_window(in_use, paths, options);
    }
    CliQueue& cli_queue = *opened;
    QueueManager& queue = cli_queue.queue();

    const BatchMatch match = match_dropped_paths(paths);
    for (const UnmatchedSidecar& file : match.unmatched)
        print_out(QStringLiteral("unmatched ") + unmatched_text(file));
    if (match.videos.isEmpty())
        throw CliError(QStringLiteral("no video files in %1").arg(options.arguments.join(", ")));

    // One snapshot serves the whole loop: the queue is not changed until add_jobs(), and outputs
    // claimed by this batch are tracked separately.
    const QHash<QString, QUuid> pending = pending_outputs(queue);
    QHash<QString, QString> batch_outputs; // output -> the video of this batch that writes it
    std::vector<MuxJob> jobs;
    QStringList existing;
    int refused = 0;
    for (const VideoSidecars& video : match.videos) {
        const QString name = native(video.video);
        const BatchDraft draft = draft_batch_job(video, &read_report, output_dir);
        if (!draft.job) {
            print_err(QStringLiteral("quillane-cli: %1: %2").arg(name, draft.problem));
            ++refused;
            continue;
        }
        const QString output = QDir::cleanPath(draft.job->output_file);
        const QString folder = QFileInfo(output).absolutePath();
        // Asked for each output, since without --output-dir no folder has been checked yet. The
        // tests run in order and the first that holds decides: a refusal leads to a failing exit
        // status, a skip does not.
        if (!QFileInfo(folder).isWritable()) {
            print_err(QStringLiteral("quillane-cli: %1: cannot write to the output folder %2")
                          .arg(name, native(folder)));
            ++refused;
        } else if (pending.contains(output)) {
            print_out(QStringLiteral("skipped %1: already in the queue as %2")
                          .arg(name, short_id(pending.value(output))));
        } else if (batch_outputs.contains(output)) {
            print_err(QStringLiteral("quillane-cli: %1: same output as %2 (%3)")
                          .arg(name, native(batch_outputs.value(output)), native(output)));
            ++refused;
        } else if (QFileInfo::exists(output) && options.existing != ExistingOutput::Overwrite) {
            // With Fail the names are gathered, so that one error can list them together instead
            // of stopping at the first.
            if (options.existing == ExistingOutput::Fail)
                existing << native(output);
            else
                print_out(QStringLiteral("skipped %1: %2 exists").arg(name, native(output)));
        } else {
            // Only an accepted video claims its output; a skipped or refused one leaves it free
            // for a later video.
            batch_outputs.insert(output, video.video);
            jobs.push_back(*draft.job);
        }
    }
    // Thrown before add_jobs(), so the videos that passed are not added either.
    if (!existing.isEmpty())
        throw CliError(QStringLiteral("%1 output file(s) exist, nothing added: %2")
                           .arg(existing.size())
                           .arg(existing.join(QStringLiteral(", "))),
                       EXIT_FAILED);

    queue.add_jobs(jobs);
    if (const std::optional<QString> failure = cli_queue.save_failure()) {
        // The jobs live only in this process: nothing was added for a later run.
        throw CliError(
            QStringLiteral("the jobs could not be saved, nothing added: %1").arg(*failure));
    }
    for (const MuxJob& job : jobs)
        print_out(QStringLiteral("added %1 %2 -> %3 (%4)")
                      .arg(short_id(job.job_id), native(job.video->input_file),
                           native(job.output_file), tracks_text(job)));
    // Of three videos, one already queued, one that gives no job and one good, a single job is
    // added, refused is 1 and the status is EXIT_FAILED.
    return refused > 0 ? EXIT_FAILED : EXIT_OK;
}

} // namespace quillane::cli
