/*
 * Checks how a video and the sidecars matched to it become one mux job, or a problem text when a
 * file cannot be used. Most tests fill a temporary folder with test media under chosen names, let
 * match_dropped_paths pair the files and hand the single match to draft_batch_job. The draft is
 * then checked for its tracks, languages, delay, chapters, tags and output path. Where matching
 * would get in the way, a test builds the match by hand or replaces the function that reads media
 * files.
 */
#include "core/batch/batch_job.h"
#include "core/batch/folder_sidecars.h"
#include "core/media/media_info.h"
#include "support/media_folder.h"

#include <QTest>

using namespace quillane;

namespace {
// Passed to draft_batch_job as the function that reads a media file. The last test puts a throwing
// one in its place.
MediaInfoReport read_report(const QString& path) {
    return get_media_info(path).report;
}

// Turns a null language into "-", so that a missing language compares as text and shows up
// readably in a failed check.
QString code(const Language* language) {
    return language ? language->part3_text() : QStringLiteral("-");
}

// The draft of the one video a folder holds.
BatchDraft only_draft(const QString& folder, const QString& output_folder = {}) {
    // Exactly one video is required before front() is used. Otherwise the draft carries no job and
    // a problem text, which the tests print when they check draft.job.
    const BatchMatch match = match_dropped_paths({folder});
    if (match.videos.size() != 1)
        return BatchDraft{.video = {}, .job = {}, .problem = QStringLiteral("not one video")};
    return draft_batch_job(match.videos.front(), &read_report, output_folder);
}
} // namespace

class TestBatchJob : public QObject {
    Q_OBJECT
private slots:
    // An MP4 with further tracks gives them all, as its import with every row ticked, before
    // the sidecars; the sidecars' name rules read only the words after the video's name.
    void video_tracks_then_sidecars_with_their_name_rules() {
        MediaFolder season;
        season.copy("video.mp4", QStringLiteral("The Show S01E01.mp4"));
        season.copy("audio.aac", QStringLiteral("The Show S01E01.DELAY 250ms.aac"));
        season.copy("subs.srt", QStringLiteral("The Show S01E01.forced.fre.srt"));
        season.copy("subs.srt", QStringLiteral("Subs/The Show S01E01.srt"));
        season.copy("chapters.txt", QStringLiteral("The Show S01E01.chapters.txt"));

        const BatchDraft draft = only_draft(season.folder());
        QVERIFY2(draft.job, qPrintable(draft.problem));
        const MuxJob& job = *draft.job;
        QCOMPARE(job.video->input_file, season.path(QStringLiteral("The Show S01E01.mp4")));
        // The expected track counts come from a report read here, so the checks keep to "the
        // video's tracks plus the sidecars" and do not depend on how many tracks the test file
        // has.
        const MediaInfoReport video = read_report(job.video->input_file);
        QCOMPARE(job.audio_tracks.size(), video.audio_tracks.size() + 1);
        // The video's own tracks come first and the sidecar's last, which is why front() and
        // back() tell them apart.
        QCOMPARE(job.audio_tracks.front().track_id, video.audio_tracks.front().track_id());
        QCOMPARE(code(job.audio_tracks.front().language), QStringLiteral("eng"));
        const AudioState& sidecar_audio = job.audio_tracks.back();
        // The delay is read from "DELAY 250ms" in the sidecar's name. Those words hold no language
        // code, so the language stays empty.
        QCOMPARE(sidecar_audio.delay_ms, 250);
        QCOMPARE(code(sidecar_audio.language), QStringLiteral("-"));

        // Sidecars in natural order of their paths: "Subs/…" before "The Show…".
        QCOMPARE(job.subtitle_tracks.size(), video.text_tracks.size() + 2);
        const SubtitleState& forced = job.subtitle_tracks.back();
        QVERIFY(forced.input_file.endsWith(QLatin1String("forced.fre.srt")));
        QVERIFY(forced.forced);
        // The name says "fre", the bibliographic code for French; the job holds the language whose
        // part 3 code is "fra".
        QCOMPARE(code(forced.language), QStringLiteral("fra"));
        // A plain .srt has no tracks inside it to choose from, so no track id is set.
        QCOMPARE(forced.track_id, std::nullopt);
        // "The" would read as a language code (Chitwania Tharu) in the whole name.
        const SubtitleState& plain = job.subtitle_tracks[video.text_tracks.size()];
        QVERIFY(plain.input_file.contains(QLatin1String("/Subs/")));
        QCOMPARE(code(plain.language), QStringLiteral("-"));
        QVERIFY(!plain.forced);

        // Each level is checked before the next is read: first that the job has chapters at all,
        // then that their text is the sidecar's.
        QVERIFY(job.chapters && job.chapters->chapters->contains(QLatin1String("Middle Part")));
        QCOMPARE(job.output_file, season.path(QStringLiteral("The Show S01E01_new.mp4")));
    }

    // As on the video page, an AVI's audio comes along with it (MediaInfo's ID in the job).
    // Each episode is tagged from the files beside it, as the tag sources have it.
    void episodes_are_tagged_from_their_folder() {
        MediaFolder season;
        season.copy("video_only.avi", QStringLiteral("The Show - S01E02 - Dawn.avi"));
        // The nfo gives only the studio, which must arrive as the network. Show, episode id and
        // title therefore have to come from the video's name.
        season.write(QStringLiteral("tvshow.nfo"), "<tvshow><studio>Net One</studio></tvshow>");
        QFile cover(QStringLiteral(QUILLANE_TEST_DATA "/tags/cover.jpg"));
        QVERIFY(cover.open(QIODevice::ReadOnly));
        // A real JPEG is copied in because cover pictures are judged by their bytes; a text file
        // named poster.jpg would be passed over.
        season.write(QStringLiteral("poster.jpg"), cover.readAll());
        const BatchDraft draft = only_draft(season.folder());
        QVERIFY2(draft.job, qPrintable(draft.problem));
        // The tags are optional in a job, so this stops the test before the reference below is
        // taken.
        QVERIFY(draft.job->tags);
        const JobTags& tags = *draft.job->tags;
        QCOMPARE(tags.media_kind, MediaKind::TvEpisode);
        QCOMPARE(tags.show, QStringLiteral("The Show"));
        QCOMPARE(tags.episode_id, QStringLiteral("S01E02"));
        QCOMPARE(tags.title, QStringLiteral("Dawn"));
        QCOMPARE(tags.network, QStringLiteral("Net One"));
        QCOMPARE(tags.cover_path, season.path(QStringLiteral("poster.jpg")));
    }

    void avi_audio_comes_along() {
        MediaFolder season;
        season.copy("video.avi", QStringLiteral("Movie.avi"));
        const BatchDraft draft = only_draft(season.folder());
        QVERIFY2(draft.job, qPrintable(draft.problem));
        QCOMPARE(draft.job->audio_tracks.size(), size_t(1));
        // The audio track points back at the video file itself, as no separate audio file exists
        // here.
        QCOMPARE(draft.job->audio_tracks[0].input_file, season.path(QStringLiteral("Movie.avi")));
        QCOMPARE(draft.job->audio_tracks[0].track_id, std::optional<int>(1));
        QVERIFY(draft.job->subtitle_tracks.empty());
    }

    void output_folder_keeps_the_proposed_name() {
        MediaFolder season;
        season.copy("video.avi", QStringLiteral("Movie.avi"));
        // The folder is never created: drafting only works out the path, and the proposed name
        // "Movie_new.mp4" stays as it would be beside the video.
        const BatchDraft draft = only_draft(season.folder(), QStringLiteral("/out"));
        QVERIFY2(draft.job, qPrintable(draft.problem));
        QCOMPARE(draft.job->output_file, QStringLiteral("/out/Movie_new.mp4"));
    }

    // A file a page would refuse makes the row's problem; the job is never half built.
    void refused_files_name_the_file_and_the_reason_data() {
        QTest::addColumn<QString>("sidecar"); // written with text that is no media
        QTest::addColumn<QString>("video_source");
        QTest::addColumn<QString>("problem");
        QTest::newRow("audio file without audio")
            << "E01.eng.ac3"
            << "video.avi"
            << "E01.eng.ac3 does not contain any audio tracks.";
        QTest::newRow("subtitle file without text")
            << "E01.idx"
            << "video.avi"
            << "E01.idx does not contain any subtitle tracks. It is not a VobSub index: its first "
               "line is not \"# VobSub index file, v7 ...\".";
        QTest::newRow("timed text that is not")
            << "E01.ttxt"
            << "video.avi"
            << "E01.ttxt does not contain any subtitle tracks. "
               "It is not a GPAC timed-text document: it is not "
               "XML";
        // An empty sidecar name means that none is written. Here the video is at fault: audio.aac
        // is copied under the name E01.avi, so it matches as a video but has no video track.
        QTest::newRow("video without video") << ""
                                             << "audio.aac"
                                             << "No video track found in file: ";
    }

    void refused_files_name_the_file_and_the_reason() {
        QFETCH(QString, sidecar);
        QFETCH(QString, video_source);
        QFETCH(QString, problem);
        MediaFolder season;
        season.copy(video_source, QStringLiteral("E01.avi"));
        if (!sidecar.isEmpty())
            season.write(sidecar, "not a media file\n");
        const BatchDraft draft = only_draft(season.folder());
        // One refused file is enough to leave the draft without a job, even when the video is
        // good.
        QVERIFY(!draft.job);
        // Compared by its start only, because the message for a missing video track goes on after
        // the expected text.
        QVERIFY2(draft.problem.startsWith(problem), qPrintable(draft.problem));
    }

    // MP4Box would read the file it replaces: a job whose output is one of its inputs is
    // refused, beside the video or in the chosen folder.
    void a_job_never_reads_its_own_output_data() {
        QTest::addColumn<QString>("sidecar");
        QTest::addColumn<QString>("output_folder"); // in the season's folder
        // Ep1.avi proposes Ep1_new.mp4 as its output, so in both rows the sidecar lies exactly
        // where the job would write.
        QTest::newRow("beside the video") << "Ep1_new.mp4"
                                          << "";
        QTest::newRow("in the output folder") << "out/Ep1_new.mp4"
                                              << "out";
    }
    void a_job_never_reads_its_own_output() {
        QFETCH(QString, sidecar);
        QFETCH(QString, output_folder);
        MediaFolder season;
        season.copy("video.avi", QStringLiteral("Ep1.avi"));
        // The sidecar is a real MP4, so that it is refused for its path and not for what it holds.
        season.copy("video.mp4", sidecar);
        // The match is written out by hand because match_dropped_paths leaves an earlier run's
        // output out, and the check in draft_batch_job would then never be reached.
        const VideoSidecars match{.video = season.path(QStringLiteral("Ep1.avi")),
                                  .sidecars = {Sidecar{.path = season.path(sidecar),
                                                       .kind = SidecarKind::AudioOrSubtitle,
                                                       .tail = QString(),
                                                       .language = nullptr,
                                                       .by_episode_key = false}}};
        const BatchDraft draft = draft_batch_job(
            match, &read_report, output_folder.isEmpty() ? QString() : season.path(output_folder));
        QVERIFY(!draft.job);
        // The message names the file without its folder, so both rows expect the same text.
        QCOMPARE(draft.problem, QStringLiteral("Ep1_new.mp4 is the output file of this job and "
                                               "cannot be one of its inputs."));
    }

    void unreadable_files_are_problems_too() {
        MediaFolder season;
        season.copy("video.avi", QStringLiteral("E01.avi"));
        // The bytes FF and FE cannot occur in UTF-8. The file has the video's base name and the
        // suffix .txt, so it is matched as the chapters of E01.avi.
        season.write(QStringLiteral("E01.txt"), "\xff\xfe not UTF-8");
        BatchDraft draft = only_draft(season.folder());
        QVERIFY(!draft.job);
        QVERIFY2(draft.problem.contains(QLatin1String("not valid UTF-8")),
                 qPrintable(draft.problem));

        const BatchMatch match = match_dropped_paths({season.folder()});
        // The return type has to be spelled out, as a lambda that only throws would be deduced as
        // returning void. The exception must come back as a problem text and not leave
        // draft_batch_job.
        draft = draft_batch_job(match.videos.front(), [](const QString&) -> MediaInfoReport {
            throw MediaInfoError(QStringLiteral("gone"));
        });
        // E01.txt is still in the folder and still unreadable, but the problem is the video's: its
        // failure is the one reported.
        QCOMPARE(draft.problem, QStringLiteral("E01.avi cannot be read: gone"));
    }
};

QTEST_GUILESS_MAIN(TestBatchJob)
#include "test_batch_job.moc"
