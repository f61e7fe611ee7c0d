#include "core/mux/video_muxer.h"
#include "core/process/process_tree.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace quillane;

namespace {
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);
const QString kChapters = QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n");

// The full example's job: video with a title holding ':', two audio tracks, a forced
// subtitle and chapters.
MuxJob full_job(const QString& output) {
    // The job's states hold a pointer to the language, so the object behind from_part3() has to
    // outlive every job made here.
    const Language* eng = &Language::from_part3("eng");
    MuxJob job;
    // A colon separates the options in an MP4Box track argument, so "Main: Cut" cannot be written
    // there and has to travel in a file of its own.
    job.video = VideoState{kData + "/media/video.mp4", eng, "Main: Cut", 0};
    // The first audio track shares its file with the video, the second has its own file and
    // neither language nor title.
    AudioState stereo{kData + "/media/video.mp4", eng, "Stereo", 0, true, 2};
    AudioState extra{kData + "/media/audio.aac", nullptr, "", -120, false, std::nullopt};
    job.audio_tracks = {stereo, extra};
    SubtitleState subs{kData + "/media/subs.srt", eng, "", false, true, std::nullopt};
    job.subtitle_tracks = {subs};
    job.chapters = ChapterState{kChapters};
    job.output_file = output;
    return job;
}

// Listens on both sides of a run, the queue and the engine, so that a test can compare what each
// was told. The lists have no lock; tests with a worker thread read them after join().
class Recorder : public QueueCallback, public ProgressCallback {
public:
    void on_job_progress(const MuxJob&, double progress, const QString& message) override {
        queue_progress.append({progress, message});
    }
    // The message is dropped here; the texts are checked through the queue's progress, which
    // carries the overall figure too.
    void on_progress(double percent, const QString&) override { engine_progress.append(percent); }
    void on_complete(const QString& output) override { completed.append(output); }
    void on_error(const QString& error) override { errors.append(error); }

    QList<QPair<double, QString>> queue_progress;
    QList<double> engine_progress;
    QStringList completed;
    QStringList errors;
};

// The temporary files a run passed to the stand-in, read from its record.
QStringList temp_files_of(const QString& record) {
    QStringList files;
    const QStringList lines = QString::fromUtf8(read_file(record)).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The record holds one argument per line. The bound covers a record that ends in -chap.
        if (lines[i] == "-chap" && i + 1 < lines.size())
            files.append(lines[i + 1]);
        const qsizetype at = lines[i].indexOf(":name=file://");
        if (at >= 0)
            files.append(lines[i].mid(at + 13).section(':', 0, 0));
    }
    return files;
}
} // namespace

class TestVideoMuxer : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // No test takes its jobs out of this queue again, so results are looked up by job_id, never by
    // position or count.
    QueueManager _queue;
    Recorder _recorder;

    void use_scenario(const QByteArray& text) {
        const QString path = _tmp.filePath("scenario.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        qputenv("FAKE_MP4BOX_SCENARIO", QFile::encodeName(path));
    }

    QByteArray record_path() const { return QFile::encodeName(_tmp.filePath("record.txt")); }

    // Chapter, title and tags files the engine left in its temporary folder.
    QStringList leftover_temp_files() const {
        // The patterns cover the three kinds of files a run can write. Other files in the folder
        // are left out of the check.
        return QDir(_tmp.filePath("temp"))
            .entryList({"mp4bc_*.txt", "mp4bn_*.txt", "mp4bt_*.txt"}, QDir::Files);
    }

    // The path is handed over as a function, and the lambda keeps its own copy of it, so a
    // temporary string may be passed. The Recorder given here hears the engine; init() registers
    // the same one with the queue.
    VideoMuxer muxer(const QString& path = QStringLiteral(FAKE_MP4BOX)) {
        return VideoMuxer(&_recorder, _queue, [path] { return path; });
    }

private slots:
    void initTestCase() {
        // A temporary folder of this test's own, so that what the engine leaves there is seen.
        QVERIFY(QDir(_tmp.path()).mkpath("temp"));
        // On Unix Qt takes the temporary folder from TMPDIR, and child processes inherit it.
        qputenv("TMPDIR", QFile::encodeName(_tmp.filePath("temp")));
    }

    void init() {
        QFile::remove(_tmp.filePath("record.txt"));
        QFile::remove(_tmp.filePath("pids.txt"));
        // The lists are emptied by assignment, so the object keeps its address, which the queue
        // and the engines hold.
        _recorder = Recorder();
        _queue.register_callback(&_recorder);
    }
    // Applies to each test here, whether its run completed, failed or was cancelled: no temporary
    // file may be left behind.
    void cleanup() {
        _queue.unregister_callback(&_recorder);
        QCOMPARE(leftover_temp_files(), QStringList());
    }

    void transcript_replay_completes_data() {
        QTest::addColumn<QString>("transcript");
        QTest::newRow("line feeds") << "full_example";
        QTest::newRow("carriage returns") << "full_example_cr";
    }
    void transcript_replay_completes() {
        QFETCH(QString, transcript);
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/" + transcript + ".txt") +
                     "\nrecord=" + record_path() + "\nwrite_output=1\n");
        const MuxJob job = full_job(_tmp.filePath("out.mp4"));
        _queue.add_job(job);
        VideoMuxer engine = muxer();
        engine.mux_from_job(job);

        // The local job is const and stays as it was made; status, times and error are read from
        // the queue's copy.
        const MuxJob done = *_queue.get_job(job.job_id);
        QCOMPARE(done.status, JobStatus::COMPLETED);
        QCOMPARE(done.progress, 100.0);
        QVERIFY(done.started_at && done.completed_at);
        QVERIFY(!done.error_message);
        QCOMPARE(_recorder.queue_progress.last(), (QPair<double, QString>{100.0, "Completed"}));
        QCOMPARE(_recorder.completed, QStringList{job.output_file});
        QVERIFY(_recorder.errors.isEmpty());
        // One listener call per progress line: 4 imports and the writing, about 100 lines each.
        QVERIFY2(_recorder.engine_progress.size() > 400,
                 qPrintable(QString::number(_recorder.engine_progress.size())));
        // The queue hears one message more than the engine's listener: the closing "Completed".
        QCOMPARE(_recorder.engine_progress.size() + 1, _recorder.queue_progress.size());

        const QByteArray record = read_file(record_path());
        QVERIFY(record.contains("\nname-file: Main: Cut\n"));
        QCOMPARE(read_file(record_path() + ".chap"), kChapters.toUtf8());
        const QStringList temp_files = temp_files_of(record_path());
        // One file for the chapters and one for "Main: Cut". The title "Stereo" has no colon and
        // needs none.
        QCOMPARE(temp_files.size(), 2);
        // A file written elsewhere would escape the check in cleanup(), which looks only into this
        // folder.
        for (const QString& file : temp_files)
            QVERIFY2(file.startsWith(_tmp.filePath("temp/")), qPrintable(file));
        // An ended run must no longer be listed, or a later cancel could aim at a process id that
        // is no longer its own.
        QVERIFY(!engine.active_process(job.job_id));
    }

    // Every captured MP4Box run, replayed: the stages in the order they show, and whether the
    // run completes. The overall figure never goes back, whatever the imports print.
    void transcript_stages_data() {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("subtitles");
        QTest::addColumn<QStringList>("stages");
        QTest::addColumn<bool>("completes");
        const QStringList full{"Importing video", "Importing audio 1/2", "Importing audio 2/2",
                               "Importing subtitle 1/1", "Writing output file"};
        const QStringList video_only{"Importing video", "Writing output file"};
        QTest::newRow("full_example") << "full_example" << 2 << 1 << full << true;
        QTest::newRow("full_example_cr") << "full_example_cr" << 2 << 1 << full << true;
        QTest::newRow("full_example_ncl") << "full_example_ncl" << 2 << 1 << full << true;
        QTest::newRow("avi_job") << "avi_job" << 2 << 1 << full << true;
        QTest::newRow("multi_audio")
            << "multi_audio" << 4 << 1
            << QStringList{"Importing video",     "Importing audio 1/4", "Importing audio 2/4",
                           "Importing audio 3/4", "Importing audio 4/4", "Importing subtitle 1/1",
                           "Writing output file"}
            << true;
        QTest::newRow("h264_only") << "h264_only" << 0 << 0 << video_only << true;
        QTest::newRow("h264_only_cr") << "h264_only_cr" << 0 << 0 << video_only << true;
        QTest::newRow("bad_fileopt") << "bad_fileopt" << 0 << 0 << video_only << true;
        // This run fails after the video import, so that stage shows and the writing never does.
        QTest::newRow("missing_chapters")
            << "missing_chapters" << 0 << 0 << QStringList{"Importing video"} << false;
        // Here the run ends before any progress is reported, so not a single stage is expected.
        QTest::newRow("missing_input") << "missing_input" << 0 << 0 << QStringList{} << false;
        QTest::newRow("bad_option") << "bad_option" << 0 << 0 << QStringList{} << false;
    }
    void transcript_stages() {
        QFETCH(QString, transcript);
        QFETCH(int, audio);
        QFETCH(int, subtitles);
        QFETCH(QStringList, stages);
        QFETCH(bool, completes);
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/" + transcript + ".txt") +
                     "\n");
        MuxJob job;
        job.video = VideoState{kData + "/media/video.mp4", nullptr, "", 0};
        // The job needs as many tracks as the captured run imported, or stages such as "Importing
        // audio 1/2" would not match the row.
        for (int i = 0; i < audio; ++i)
            job.audio_tracks.push_back(
                AudioState{kData + "/media/audio.aac", nullptr, "", 0, false, std::nullopt});
        for (int i = 0; i < subtitles; ++i)
            job.subtitle_tracks.push_back(
                SubtitleState{kData + "/media/subs.srt", nullptr, "", false, false, std::nullopt});
        job.output_file = _tmp.filePath("out.mp4");
        _queue.add_job(job);
        muxer().mux_from_job(job);

        QStringList seen;
        double previous = 0.0;
        // The order of messages matters twice here: for the figure, which may stand still but not
        // fall, and for the stages.
        for (const auto& [overall, message] : _recorder.queue_progress) {
            QVERIFY2(overall >= previous, qPrintable(message));
            previous = overall;
            // What follows " (" changes from line to line and is cut off, which leaves the bare
            // stage name.
            const QString stage = message.section(" (", 0, 0);
            // Only repeats in a row are merged. A stage that came back after another would be
            // listed twice and fail the comparison.
            if (seen.isEmpty() || seen.last() != stage)
                seen.append(stage);
        }
        if (completes) {
            // "Completed" is no stage of the transcript, so it is taken off before the lists are
            // compared. A failed run must not have it, and there it would stay in the list and
            // show.
            QCOMPARE(seen.takeLast(), "Completed");
            QCOMPARE(previous, 100.0);
        }
        QCOMPARE(seen, stages);
        QCOMPARE(_queue.get_job(job.job_id)->status,
                 completes ? JobStatus::COMPLETED : JobStatus::FAILED);
    }

    // The started column tells whether the job got as far as a start time. An empty path is
    // refused before that; a path that leads nowhere is noticed only when the start is tried.
    void failures_data() {
        QTest::addColumn<QString>("mp4box");
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("started");
        QTest::newRow("missing input, colour codes removed")
            << FAKE_MP4BOX << "transcript=" + QFile::encodeName(kData + "/mp4box/missing_input.txt")
            << "MP4Box exited with code 1\n"
               "[Importer] Cannot load filter for input file \"/media/in/missing.mp4\"\n"
               "Failure while importing import: Requested URL is not valid or cannot be found\n"
               "Error importing /media/in/missing.mp4#video:lang=eng:name=Video: Requested URL is "
               "not valid or cannot be found\n"
            << true;
        QTest::newRow("exit code without output")
            << FAKE_MP4BOX << QByteArray("exit_code=1")
            << "MP4Box exited with code 1\nUnknown error" << true;
        QTest::newRow("empty path")
            << "" << QByteArray()
            << "MP4Box not found at ''. Please install MP4Box or update the path in settings."
            << false;
        QTest::newRow("missing executable")
            << _tmp.filePath("no/such/MP4Box") << QByteArray()
            << "MP4Box not found - please install MP4Box and add to PATH" << true;
        QTest::newRow("bare name not on the PATH")
            << "quillane-no-such-mp4box" << QByteArray()
            << "MP4Box not found - please install MP4Box and add to PATH" << true;
        // The file exists but is plain text. The rest of this message depends on the system, so
        // the row gives only its beginning.
        QTest::newRow("not executable")
            << kData + "/media/chapters.txt" << QByteArray() << "Muxing failed: " << true;
    }
    void failures() {
        QFETCH(QString, mp4box);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, message);
        QFETCH(bool, started);
        // The leading line feed ends the row's own scenario text, which comes without one.
        use_scenario(scenario + "\nrecord=" + record_path() + "\n");
        const MuxJob job = full_job(_tmp.filePath("failed.mp4"));
        _queue.add_job(job);
        muxer(mp4box).mux_from_job(job);

        const MuxJob done = *_queue.get_job(job.job_id);
        QCOMPARE(done.status, JobStatus::FAILED);
        QVERIFY(done.error_message);
        QVERIFY2(done.error_message->startsWith(message), qPrintable(*done.error_message));
        if (mp4box == FAKE_MP4BOX)
            QCOMPARE(*done.error_message, message);
        // The listener hears the error once, with the same text that the queue stores.
        QCOMPARE(_recorder.errors, QStringList{*done.error_message});
        QCOMPARE(done.started_at.has_value(), started);
        for (const QString& file : temp_files_of(record_path()))
            QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    void cancel_while_running_kills_the_tree_data() {
        QTest::addColumn<bool>("killed_from_outside");
        QTest::addColumn<QByteArray>("child");
        QTest::newRow("the page kills the tree") << true << QByteArray("1");
        QTest::newRow("the engine sees the mark at the next line") << false << QByteArray("1");
        // Only the walk over the process table reaches a child outside MP4Box's group.
        QTest::newRow("child in a session of its own") << true << QByteArray("session");
    }
    void cancel_while_running_kills_the_tree() {
        QFETCH(bool, killed_from_outside);
        QFETCH(QByteArray, child);
        const QString pids = _tmp.filePath("pids.txt");
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/full_example.txt") +
                     "\nline_delay_ms=" + (killed_from_outside ? "100000" : "20") +
                     "\nchild=" + child + "\nhang=1\nrecord=" + record_path() +
                     "\npids=" + QFile::encodeName(pids) + "\n");
        const MuxJob job = full_job(_tmp.filePath("cancelled.mp4"));
        _queue.add_job(job);
        VideoMuxer engine = muxer();
        std::thread worker([&] { engine.mux_from_job(job); });

        // The pid file and the engine's entry appear independently of each other, so both are
        // waited for.
        QTRY_VERIFY(!read_file(pids).isEmpty() && engine.active_process(job.job_id));
        const QList<QByteArray> ids = read_file(pids).split(' ');
        const qint64 stand_in = ids.value(0).toLongLong();
        const qint64 child_pid = ids.value(1).toLongLong();
        QVERIFY(child_pid > 0 && process_is_running(child_pid) && process_is_running(stand_in));
        QCOMPARE(engine.active_process(job.job_id)->pid(), stand_in);

        // The job is marked before the kill, so that the engine finds it cancelled when the
        // process ends and does not take the killed process for a failure.
        _queue.cancel_job(job.job_id);
        // Only in the killed rows is the entry sure to be there still. In the other row the engine
        // may have ended the run and dropped it already.
        if (killed_from_outside)
            engine._kill_process(*engine.active_process(job.job_id));
        worker.join();

        const MuxJob done = *_queue.get_job(job.job_id);
        QCOMPARE(done.status, JobStatus::CANCELLED);
        // A cancel is neither a failure nor a success: no error is stored, and neither of the two
        // listeners is called.
        QVERIFY(!done.error_message);
        QVERIFY(_recorder.errors.isEmpty() && _recorder.completed.isEmpty());
        QVERIFY(!process_is_running(stand_in));
        QTRY_VERIFY(!process_is_running(child_pid)); // reaped by whoever adopted it
        QVERIFY(!engine.active_process(job.job_id));
        const QStringList temp_files = temp_files_of(record_path());
        // The count shows that the files had really been made before the cancel, so their absence
        // below means removal.
        QCOMPARE(temp_files.size(), 2);
        for (const QString& file : temp_files)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    // A cancel landing after the engine took the job but before MP4Box was listed finds nothing
    // to kill; an MP4Box that prints nothing must still not be left running.
    void cancel_before_the_process_is_listed_stops_a_silent_mp4box() {
        const QString pids = _tmp.filePath("pids.txt");
        use_scenario("hang=1\npids=" + QFile::encodeName(pids) + "\n");
        const MuxJob job = full_job(_tmp.filePath("silent.mp4"));
        // Cancels from within the queue's own notification, the moment the job turns to
        // PROCESSING, which is before the engine has a process to list. Other states are ignored,
        // so the change caused by the cancel itself does not start another.
        struct CancelOnStart : QueueCallback {
            QueueManager* queue;
            void on_job_status_changed(const MuxJob& job) override {
                if (job.status == JobStatus::PROCESSING)
                    queue->cancel_job(job.job_id);
            }
        } canceller;
        canceller.queue = &_queue;
        _queue.add_job(job);
        _queue.register_callback(&canceller);
        VideoMuxer engine = muxer();
        // Written by the worker and read by the waiting test thread, hence atomic.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            engine.mux_from_job(job);
            done = true;
        });
        // The wait is limited to ten seconds, because a plain join() would block for good if the
        // engine left the silent process running.
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 10000);
        // The stand-in may have been killed before it could write its pid.
        const qint64 stand_in = read_file(pids).split(' ').value(0).toLongLong();
        if (!ended && stand_in > 0)
            kill_pid(stand_in); // let the worker end before failing
        // Destroying a thread that has not been joined ends the whole program, so the join comes
        // before the checks that can leave the function.
        worker.join();
        _queue.unregister_callback(&canceller);
        QVERIFY(ended);
        QCOMPARE(_queue.get_job(job.job_id)->status, JobStatus::CANCELLED);
        QVERIFY(stand_in == 0 || !process_is_running(stand_in));
    }

    // A cancelled run removes the output it wrote, and only that.
    void cancel_removes_only_output_the_run_wrote_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("left");
        QTest::newRow("new output written part-way") << QByteArray() << true << false;
        // The older film is already overwritten by then, so what is there is only a partial output
        // and goes as well.
        QTest::newRow("confirmed overwrite, written part-way")
            << QByteArray("an older film") << true << false;
        // The run has not touched the file, so the older film must survive with its bytes.
        QTest::newRow("confirmed overwrite, stopped before writing")
            << QByteArray("an older film") << false << true;
        QTest::newRow("nothing there, nothing written") << QByteArray() << false << false;
    }
    void cancel_removes_only_output_the_run_wrote() {
        QFETCH(QByteArray, existing);
        QFETCH(bool, writes);
        QFETCH(bool, left);
        const QString output = _tmp.filePath("partial.mp4");
        // The rows share one path, so what an earlier row left there has to go first.
        QFile::remove(output);
        if (!existing.isEmpty()) {
            QFile old(output);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(existing);
        }
        const QString pids = _tmp.filePath("pids.txt");
        use_scenario(QByteArray(writes ? "write_output=1\n" : "") +
                     "hang=1\npids=" + QFile::encodeName(pids) + "\n");
        MuxJob job;
        job.output_file = output;
        _queue.add_job(job);
        VideoMuxer engine = muxer();
        std::thread worker([&] { engine.mux_from_job(job); });
        QTRY_VERIFY(!read_file(pids).isEmpty() && engine.active_process(job.job_id));
        // Without this wait the cancel could arrive before the write, and the row would test the
        // untouched case instead.
        if (writes)
            QTRY_COMPARE(read_file(output), QByteArray("fake mp4"));
        _queue.cancel_job(job.job_id);
        engine._kill_process(*engine.active_process(job.job_id));
        worker.join();
        QCOMPARE(_queue.get_job(job.job_id)->status, JobStatus::CANCELLED);
        QCOMPARE(QFile::exists(output), left);
        if (left)
            QCOMPARE(read_file(output), existing);
    }

    // A run whose MP4Box outlived the cancel (it ends only later) has lost the job: what came
    // since stands, nothing is recorded over it, and its partial output goes unless a later
    // run of the job writes that file now.
    void run_that_lost_its_job_records_nothing_data() {
        // Lists, separated by spaces, the queue calls made while the old MP4Box is still running.
        QTest::addColumn<QString>("since");
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<bool>("left");
        QTest::newRow("cancelled") << "cancel" << JobStatus::CANCELLED << false;
        // The retried job only waits in the queue, so no newer run can own the file and the
        // partial output still goes.
        QTest::newRow("cancelled, then retried") << "cancel retry" << JobStatus::QUEUED << false;
        QTest::newRow("retried and taken by a new run")
            << "cancel retry begin" << JobStatus::PROCESSING << true;
    }
    void run_that_lost_its_job_records_nothing() {
        QFETCH(QString, since);
        QFETCH(JobStatus, status);
        QFETCH(bool, left);
        const QString output = _tmp.filePath("stale.mp4");
        // A file left by an earlier row would satisfy the wait for "fake mp4" before this run has
        // written anything.
        QFile::remove(output);
        const QString pids = _tmp.filePath("pids.txt");
        QFile::remove(pids);
        use_scenario("write_output=1\nhang=1\npids=" + QFile::encodeName(pids) + "\n");
        MuxJob job;
        job.output_file = output;
        _queue.add_job(job);
        VideoMuxer engine = muxer();
        std::thread worker([&] { engine.mux_from_job(job); });
        QTRY_VERIFY(!read_file(pids).isEmpty() && engine.active_process(job.job_id));
        QTRY_COMPARE(read_file(output), QByteArray("fake mp4"));
        // "cancel retry begin" makes three calls in that order. The last one only takes the job as
        // a new run would; no second MP4Box is started.
        for (const QString& step : since.split(QLatin1Char(' '))) {
            if (step == "cancel")
                _queue.cancel_job(job.job_id);
            else if (step == "retry")
                QVERIFY(_queue.retry_job(job.job_id));
            else
                QVERIFY(_queue.begin_processing(job.job_id));
        }
        // Only now does the old MP4Box end, killed: an exit code the old run must not record.
        engine._kill_process(*engine.active_process(job.job_id));
        worker.join();
        const MuxJob after = *_queue.get_job(job.job_id);
        QCOMPARE(after.status, status);
        // The killed process ends with an error, but that belongs to the old run and must not
        // appear on the job as it stands now.
        QVERIFY(!after.error_message);
        QCOMPARE(QFile::exists(output), left);
    }

    // Quillane killed outright (crash, kill -9, logout): its MP4Box must not write on.
    void mp4box_dies_with_quillane() {
#if !defined(Q_OS_LINUX)
        QSKIP("the parent-death signal is Linux's");
#endif
        const QString pids = _tmp.filePath("pids.txt");
        use_scenario("hang=1\npids=" + QFile::encodeName(pids) + "\n");
        QProcess quillane;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLANE_TEST_HUNG_RUN", "1");
        quillane.setProcessEnvironment(env);
        // The child's output goes straight to this program's, so its messages can be seen when the
        // test fails.
        quillane.setProcessChannelMode(QProcess::ForwardedChannels);
        quillane.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(quillane.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!read_file(pids).isEmpty(), 30000);
        const qint64 stand_in = read_file(pids).split(' ').value(0).toLongLong();
        QVERIFY(process_is_running(stand_in));
        // On Unix this is SIGKILL, which the process cannot catch. None of its own code runs any
        // more, so nothing there can stop MP4Box.
        quillane.kill();
        QVERIFY(quillane.waitForFinished());
        // The signal reaches MP4Box on its own time after the parent's end, so its state is polled
        // rather than checked once.
        QTRY_VERIFY_WITH_TIMEOUT(!process_is_running(stand_in), 10000);
    }

    void cancelled_job_is_never_run() {
        use_scenario("record=" + record_path() + "\n");
        const MuxJob job = full_job(_tmp.filePath("never.mp4"));
        _queue.add_job(job);
        _queue.cancel_job(job.job_id);
        muxer().mux_from_job(job);
        const MuxJob done = *_queue.get_job(job.job_id);
        QCOMPARE(done.status, JobStatus::CANCELLED);
        // A start time would mean that the engine had taken the job before noticing the cancel.
        QVERIFY(!done.started_at);
        QVERIFY(!QFile::exists(record_path()));
    }

    // A job whose output is one of its inputs (itself, or through a link) is failed before
    // MP4Box starts; the input keeps its bytes.
    void output_that_is_an_input_is_refused_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("the video") << "video";
        QTest::newRow("a subtitle") << "subtitle";
        QTest::newRow("a link to the video") << "link";
    }
    void output_that_is_an_input_is_refused() {
        QFETCH(QString, which);
        use_scenario("exit_code=0\nwrite_output=1\nrecord=" + record_path() + "\n");
        const QString video = _tmp.filePath("own.mp4");
        // QFile::copy() does not replace an existing file, so the copy from an earlier row is
        // removed first. Working on a copy keeps the shared test data out of reach.
        QFile::remove(video);
        QVERIFY(QFile::copy(QStringLiteral(QUILLANE_TEST_DATA "/media/video.mp4"), video));
        const QByteArray before = read_file(video);
        MuxJob job;
        job.video = VideoState{video, nullptr, QString(), 0};
        job.output_file = video;
        // The video moves to another file in this row, which leaves the subtitle as the only input
        // equal to the output.
        if (which == "subtitle") {
            SubtitleState subtitle;
            subtitle.input_file = video;
            job.subtitle_tracks = {subtitle};
            job.video->input_file = QStringLiteral(QUILLANE_TEST_DATA "/media/video.h264");
        } else if (which == "link") {
            // Link and output have different paths but lead to one file, so comparing the path
            // texts would not find the clash. QFile::link() also fails when its target name is
            // taken, hence the removal.
            const QString link = _tmp.filePath("link-to-own.mp4");
            QFile::remove(link);
            QVERIFY(QFile::link(video, link));
            job.video->input_file = link;
        }
        _queue.add_job(job);
        muxer().mux_from_job(job);
        const MuxJob done = *_queue.get_job(job.job_id);
        QCOMPARE(done.status, JobStatus::FAILED);
        QVERIFY2(done.error_message->contains("is also an input of this job"),
                 qPrintable(*done.error_message));
        QVERIFY(!QFile::exists(record_path()));
        QFile after(video);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void empty_chapter_text_adds_no_chapter_file() {
        use_scenario("exit_code=0\nrecord=" + record_path() + "\n");
        MuxJob job = full_job(_tmp.filePath("nochap.mp4"));
        // The chapter state is present but its text is empty, which must have the same effect as
        // having none.
        job.chapters = ChapterState{QString()};
        // Without a colon the title fits into the track argument, which the last check reads back
        // as name=Main.
        job.video->title = "Main";
        _queue.add_job(job);
        muxer().mux_from_job(job);
        QCOMPARE(_queue.get_job(job.job_id)->status, JobStatus::COMPLETED);
        const QByteArray record = read_file(record_path());
        QVERIFY(!record.contains("-chap"));
        QVERIFY(record.contains("#video:lang=eng:name=Main\n"));
    }

    // Tags reach MP4Box as a temporary file (removed after the run, as cleanup() checks); a
    // cover that is no longer a picture is left out, the other tags still written. Tags with
    // nothing in them write no file.
    void tags_go_to_mp4box_as_a_file_data() {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("cover_line");
        QTest::newRow("a cover") << kData + "/tags/cover.png"
                                 << "cover=" + kData + "/tags/cover.png\n";
        // The file exists and can be read, but holds text. The row expects no cover line, and the
        // other tags unchanged.
        QTest::newRow("a cover that is no picture") << kData + "/media/chapters.txt" << QString();
    }
    void tags_go_to_mp4box_as_a_file() {
        QFETCH(QString, cover);
        QFETCH(QString, cover_line);
        use_scenario("exit_code=0\nrecord=" + record_path() + "\n");
        // init() does not remove this copy, so one from the row before could pass for the tags of
        // this run.
        QFile::remove(record_path() + ".itags");
        MuxJob job = full_job(_tmp.filePath("tagged.mp4"));
        job.tags = JobTags{.media_kind = MediaKind::Movie,
                           .title = QString::fromUtf8("Title: Ünïcode"),
                           .long_description = "One\nTwo",
                           .cover_path = cover};
        _queue.add_job(job);
        muxer().mux_from_job(job);
        QCOMPARE(_queue.get_job(job.job_id)->status, JobStatus::COMPLETED);
        // The tags file has one name=value entry after another. A line feed in the description is
        // written as it is, so that entry runs over two lines.
        QCOMPARE(QString::fromUtf8(read_file(record_path() + ".itags")),
                 QString::fromUtf8("media=9\ntitle=Title: Ünïcode\nldesc=One\nTwo\n") + cover_line);
        const QStringList args = QString::fromUtf8(read_file(record_path())).split('\n');
        const qsizetype at = args.indexOf("-itags");
        // An index of -1 is refused here too, before args[at + 1] is read.
        QVERIFY(at > 0);
        QVERIFY2(args[at + 1].startsWith(_tmp.filePath("temp/mp4bt_")), qPrintable(args[at + 1]));

        MuxJob untagged = full_job(_tmp.filePath("untagged.mp4"));
        // The tags are set but hold nothing, which is not the same as a job without tags and must
        // still leave out the option.
        untagged.tags = JobTags{};
        _queue.add_job(untagged);
        muxer().mux_from_job(untagged);
        QVERIFY(!read_file(record_path()).contains("-itags"));
    }
};

// Started by mp4box_dies_with_quillane as a stand-in for Quillane: runs one job whose MP4Box
// hangs, until it is killed.
int run_hung_job() {
    // This queue belongs to the second process alone; the test sees that process only through the
    // pid file.
    QueueManager queue;
    MuxJob job;
    job.output_file = QDir::temp().filePath(QStringLiteral("orphan.mp4"));
    queue.add_job(job);
    VideoMuxer(nullptr, queue, [] { return QStringLiteral(FAKE_MP4BOX); }).mux_from_job(job);
    return 0;
}

int main(int argc, char** argv) {
    // Both ways through main() need the application object: the tests for their waits, the hung
    // run for the engine.
    QCoreApplication app(argc, argv);
    // This has to come before the tests are run. Otherwise the second process would run all of
    // them, reach the same test and start yet another copy of itself.
    if (qEnvironmentVariableIsSet("QUILLANE_TEST_HUNG_RUN"))
        return run_hung_job();
    TestVideoMuxer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_video_muxer.moc"
