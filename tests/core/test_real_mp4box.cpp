// Runs the real MP4Box when it is on the PATH and checks the file it writes with MediaInfo.
#include "core/media/media_info.h"
#include "core/media/own_text_track.h"
#include "core/mux/video_muxer.h"
#include "core/process/mp4box_check.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
// QUILLANE_TEST_DATA has to expand to a string literal, because it is joined to "/media" at
// compile time.
const QString kMedia = QStringLiteral(QUILLANE_TEST_DATA "/media");

// The two spellings are different programs where file names are case-sensitive, so both are tried,
// lowercase first. An empty result means neither was found, and the tests turn that into a skip.
QString find_mp4box() {
    const QString lower = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
    return lower.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("MP4Box")) : lower;
}

// A file that cannot be opened gives an empty string, just like an empty file, so unreadable
// chapters only show up later as a wrong chapter count.
QString read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Whether any rendering of the track's language is `name` ("English", ...).
bool has_language(const MediaInfoTrack& track, const QString& name) {
    // A missing list counts as empty. The match is on a whole entry and minds case, so "English
    // (US)" alone would not satisfy "English".
    return track.get_list(QStringLiteral("other_language")).value_or(QStringList()).contains(name);
}
} // namespace

class TestRealMp4box : public QObject {
    Q_OBJECT
private slots:
    void the_real_mp4box_is_recognised() {
        const QString mp4box = find_mp4box();
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");
        const Mp4boxCheck check = check_mp4box(mp4box);
        QVERIFY2(check.is_mp4box(), qPrintable(check.reason));
        QVERIFY2(check.version.startsWith(QStringLiteral("MP4Box - GPAC version ")),
                 qPrintable(check.version));
    }

    void mux_and_inspect() {
        const QString mp4box = find_mp4box();
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");

        QTemporaryDir tmp;
        MuxJob job;
        // The colon in the title matters: MP4Box separates the options of an added track with
        // colons, so an unescaped one would cut the title short.
        job.video =
            VideoState{kMedia + "/video.mp4", &Language::from_part3("eng"), "Director: Cut", 0};
        job.audio_tracks = {
            AudioState{kMedia + "/audio.aac", &Language::from_part3("jpn"), "Dub", 250, true}};
        job.subtitle_tracks = {
            SubtitleState{kMedia + "/subs.srt", &Language::from_part3("fra"), "Signs", true, true}};
        job.chapters = ChapterState{read_text(kMedia + "/chapters.txt")};
        job.output_file = tmp.filePath("out.mp4");

        QueueManager queue;
        // The job must be queued before muxing, since the outcome is read back from the queue
        // under its ID and not from the local copy.
        queue.add_job(job);
        VideoMuxer(nullptr, queue, [mp4box] { return mp4box; }).mux_from_job(job);
        const MuxJob done = *queue.get_job(job.job_id);
        QVERIFY2(done.status == JobStatus::COMPLETED,
                 qPrintable(done.error_message.value_or(QStringLiteral("not completed"))));

        const MediaInfoReport report = get_media_info(job.output_file).report;
        // A failed QCOMPARE returns from the test, so these size checks also guard the [0]
        // accesses below.
        QCOMPARE(report.video_tracks.size(), size_t(1));
        QCOMPARE(report.audio_tracks.size(), size_t(1));
        QCOMPARE(report.text_tracks.size(), size_t(1));
        const MediaInfoTrack& video = report.video_tracks[0];
        const MediaInfoTrack& audio = report.audio_tracks[0];
        const MediaInfoTrack& text = report.text_tracks[0];
        QVERIFY(has_language(video, "English"));
        QVERIFY(has_language(audio, "Japanese"));
        QVERIFY(has_language(text, "French"));
        QVERIFY2(video.get("title").value_or(QString()).contains("Director: Cut"),
                 qPrintable(video.get("title").value_or("(no title)")));
        // Comparing against an optional makes a missing field fail as surely as a "No".
        QCOMPARE(audio.get("default"), std::optional<QString>("Yes"));
        QCOMPARE(text.get("default"), std::optional<QString>("Yes"));
        QCOMPARE(text.get("forced"), std::optional<QString>("Yes"));

        // Chapters appear as menu entries keyed by start time. A key such as "00_01_02500" matches
        // and adds 1, while a key such as "count" adds 0, so other menu fields do not disturb the
        // total.
        int chapters = 0;
        for (const MediaInfoTrack& menu : report.menu_tracks)
            for (const auto& [key, value] : menu.to_data())
                chapters += QRegularExpression("^\\d\\d_\\d\\d_\\d{5}$").match(key).hasMatch();
        QCOMPARE(chapters, 3);
    }

    // Our check of a VobSub index accepts exactly the namings MP4Box can import, so its
    // refusals are true (the file system here minds letter case).
    void vobsub_check_agrees_with_mp4box_data() {
        // The column names must equal the variable names in the QFETCH calls, and the test
        // function runs once for each row.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("pictures");
        QTest::newRow("lower case") << "X.idx"
                                    << "X.sub";
        QTest::newRow("index in capitals") << "X.IDX"
                                           << "X.sub";
        QTest::newRow("pictures in capitals") << "X.idx"
                                              << "X.SUB";
        QTest::newRow("both in capitals") << "X.IDX"
                                          << "X.SUB";
        QTest::newRow("mixed case") << "X.idx"
                                    << "X.Sub";
        // Here the part before the extension differs in case, whereas the rows above vary only the
        // extensions.
        QTest::newRow("the name's case differs") << "X.idx"
                                                 << "x.sub";
    }
    // No expected result is written in the rows: what MP4Box does with the pair is the reference
    // for our check. The same two files are copied under the row's names into a fresh folder, so
    // no row sees another's files.
    void vobsub_check_agrees_with_mp4box() {
        QFETCH(QString, index);
        QFETCH(QString, pictures);
        const QString mp4box = find_mp4box();
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");
        QTemporaryDir tmp;
        const QString formats = QStringLiteral(QUILLANE_TEST_DATA "/formats/subs_vobsub.");
        QVERIFY(QFile::copy(formats + "idx", tmp.filePath(index)));
        QVERIFY(QFile::copy(formats + "sub", tmp.filePath(pictures)));
        QProcess run;
        // Merging the channels lets one readAll() collect errors as well as normal output for the
        // failure message.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(mp4box, {"-add", tmp.filePath(index), "-new", tmp.filePath("out.mp4")});
        // This also fails if the program cannot start or runs past 60 seconds, so the exit code
        // below is read only after a finished run.
        QVERIFY(run.waitForFinished(60000));
        // An exit code of 0 without an output file still counts as not imported.
        const bool imported = run.exitCode() == 0 && QFile::exists(tmp.filePath("out.mp4"));
        const OwnTextTrack checked = read_own_text_track(tmp.filePath(index));
        // Equality catches disagreement both ways: refusing a pair MP4Box imports, and accepting
        // one it does not. Passing the three texts to a single arg() call keeps any %1 inside
        // MP4Box's output from being replaced.
        QVERIFY2(checked.track.has_value() == imported,
                 qPrintable(QStringLiteral("MP4Box %1, our check: %2\n%3")
                                .arg(imported ? "imports it" : "does not",
                                     checked.problem.isEmpty() ? "a track" : checked.problem,
                                     QString::fromLocal8Bit(run.readAll()))));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRealMp4box)
#include "test_real_mp4box.moc"
