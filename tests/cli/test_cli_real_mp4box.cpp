// quillane-cli add and run with the real MP4Box when it is on the PATH: the output file carries
// the tracks the batch rules found, as MediaInfo reads them back.
#include "core/media/media_info.h"
#include "core/queue/queue_storage.h"
#include "support/cli_process.h"
#include "support/media_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>

using namespace quillane;

namespace {
// Tries both spellings of the program's name, as file names are case-sensitive on Linux; empty
// when neither is found.
QString real_mp4box() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("MP4Box"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("mp4box")) : found;
}
} // namespace

class TestCliRealMp4box : public QObject {
    Q_OBJECT
private slots:
    void add_and_run_a_folder_data() {
        QTest::addColumn<bool>("window");
        QTest::newRow("no window") << false;
        // From cron while a window owns the queue: the window adds and runs the jobs.
        QTest::newRow("a window owns the queue") << true;
    }
    void add_and_run_a_folder() {
        QFETCH(bool, window);
        const QString mp4box = real_mp4box();
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");
        QTemporaryDir dir;
        CliHome home(dir.path());
        home.set_mp4box(mp4box);
        home.as_from_cron = true;
        QProcess owner;
        if (window) {
            // A long queue is read ahead after the first paint: the window owns it at once.
            {
                // The inner block closes the storage before the window starts, so the two never
                // compete for the queue.
                QueueStorage storage(home.runtime("queue.db"));
                MuxJob job;
                // Cancelled jobs stay in the queue but are not run, so these 200 only make it long
                // to read.
                job.status = JobStatus::CANCELLED;
                job.chapters = ChapterState{QString(2000, QLatin1Char('x'))};
                for (int i = 0; i < 200; ++i) {
                    // A new id each time makes 200 separate jobs, which together hold 400,000
                    // characters of chapter text.
                    job.job_id = QUuid::createUuid();
                    storage.save_job(job, i);
                }
            }
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The offscreen platform lets the window program run without a display.
            env.insert("QT_QPA_PLATFORM", "offscreen");
            owner.setWorkingDirectory(dir.path());
            owner.setProcessEnvironment(env);
            owner.start(QUILLANE_EXE, {});
            QVERIFY(owner.waitForStarted());
            // The lock file shows that the window has the queue; a command sent earlier could take
            // the queue itself and miss the case.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.runtime("queue.db.lock")), 30000);
        }
        // Stops the window even when a check fails. In the row without one the process was never
        // started and both calls do nothing.
        const auto stop_owner = qScopeGuard([&owner] {
            owner.kill();
            owner.waitForFinished();
        });
        MediaFolder season({{"Show.S01E01.avi", "video_only.avi"},
                            {"Show.S01E01.ger.aac", "audio.aac"},
                            {"Show.S01E01.eng.forced.srt", "subs.srt"}});
        const CliResult added =
            home.run({"add", season.folder(), "--output-dir", dir.filePath("out")});
        QCOMPARE(added.status, 0);
        const CliResult run = home.run({"run"});
        QVERIFY2(run.status == 0, run.out + run.err);
        const QString output = dir.filePath("out/Show.S01E01_new.mp4");
        QVERIFY2(run.out.startsWith("completed "), run.out);
        // The filler jobs are all CANCELLED, so a COMPLETED one can only be the job added here.
        QVERIFY(home.run({"list", "--json"}).out.contains("\"status\": \"COMPLETED\""));

        const MediaInfoReport report = get_media_info(output).report;
        // QCOMPARE wants the same type on both sides, hence size_t(1) and not a plain 1.
        QCOMPARE(report.video_tracks.size(), size_t(1));
        QCOMPARE(report.audio_tracks.size(), size_t(1));
        QCOMPARE(report.text_tracks.size(), size_t(1));
        // A track without the field gives an empty list, so the check fails cleanly instead of
        // reading a missing value.
        const auto languages = [](const MediaInfoTrack& track) {
            return track.get_list(QStringLiteral("other_language")).value_or(QStringList());
        };
        // The languages come from the file names, "ger" and "eng", and must have reached the
        // tracks in the file.
        QVERIFY(languages(report.audio_tracks[0]).contains("German"));
        QVERIFY(languages(report.text_tracks[0]).contains("English"));
        // The "forced" part of the subtitle's name has to arrive as a flag on the track.
        QCOMPARE(report.text_tracks[0].get("forced"), std::optional<QString>("Yes"));
    }
};

// The test itself needs no GUI; the window runs as a separate process.
QTEST_GUILESS_MAIN(TestCliRealMp4box)
#include "test_cli_real_mp4box.moc"
