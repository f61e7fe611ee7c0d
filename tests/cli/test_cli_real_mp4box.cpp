// quillane-cli add and run with the real MP4Box when it is on the PATH: the output file carries
// the tracks the batch rules found, as MediaInfo reads them back.
#include "core/media/media_info.h"
#include "support/cli_process.h"
#include "support/media_folder.h"

#include <QStandardPaths>

using namespace quillane;

class TestCliRealMp4box : public QObject {
    Q_OBJECT
private slots:
    void add_and_run_a_folder() {
        QString mp4box = QStandardPaths::findExecutable(QStringLiteral("MP4Box"));
        if (mp4box.isEmpty())
            mp4box = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");
        QTemporaryDir dir;
        CliHome home(dir.path());
        home.set_mp4box(mp4box);
        MediaFolder season({{"Show.S01E01.avi", "video_only.avi"},
                            {"Show.S01E01.ger.aac", "audio.aac"},
                            {"Show.S01E01.eng.forced.srt", "subs.srt"}});
        const CliResult added = home.run({"add", season.folder()});
        QCOMPARE(added.status, 0);
        const CliResult run = home.run({"run"});
        QVERIFY2(run.status == 0, run.out + run.err);
        const QString output = season.path("Show.S01E01_new.mp4");
        QVERIFY2(run.out.startsWith("completed "), run.out);

        const MediaInfoReport report = get_media_info(output).report;
        QCOMPARE(report.video_tracks.size(), size_t(1));
        QCOMPARE(report.audio_tracks.size(), size_t(1));
        QCOMPARE(report.text_tracks.size(), size_t(1));
        const auto languages = [](const MediaInfoTrack& track) {
            return track.get_list(QStringLiteral("other_language")).value_or(QStringList());
        };
        QVERIFY(languages(report.audio_tracks[0]).contains("German"));
        QVERIFY(languages(report.text_tracks[0]).contains("English"));
        QCOMPARE(report.text_tracks[0].get("forced"), std::optional<QString>("Yes"));
    }
};

QTEST_GUILESS_MAIN(TestCliRealMp4box)
#include "test_cli_real_mp4box.moc"
