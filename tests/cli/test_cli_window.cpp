// quillane-cli beside a running Quillane window that owns the queue: add hands its files to the
// window over the single-instance channel, run refuses and names the window's process.
#include "core/queue/queue_storage.h"
#include "support/cli_process.h"
#include "support/media_folder.h"
#include "support/run_logs.h"

#include <QFileInfo>
#include <QUuid>

#include <QTemporaryDir>

class TestCliWindow : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<CliHome> _home;
    QProcess _window;

    QByteArray window_log() const { return run_logs(_home->runtime("logs")); }

private slots:
    void initTestCase() {
        QVERIFY(QDir(_dir.path()).mkdir("run"));
        QVERIFY(QFile::setPermissions(_dir.filePath("run"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A runtime folder of the test's own: a window the developer has open is not reached.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_dir.filePath("run")));
        _home = std::make_unique<CliHome>(_dir.path());
        // A window loads a short queue when its Output page opens, a long one (256 KiB) at once
        // after its first paint: a long one makes it own the queue without a click.
        {
            quillane::QueueStorage storage(_home->runtime("queue.db"));
            quillane::MuxJob job;
            job.status = quillane::JobStatus::COMPLETED;
            job.chapters = quillane::ChapterState{QString(2000, QLatin1Char('x'))};
            for (int i = 0; i < 200; ++i) {
                job.job_id = QUuid::createUuid();
                storage.save_job(job, i);
            }
        }
        QVERIFY(QFileInfo(_home->runtime("queue.db")).size() >= 256 * 1024);
        QProcessEnvironment env = _home->environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        _window.setWorkingDirectory(_dir.path());
        _window.setProcessEnvironment(env);
        _window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _window.start(QUILLANE_EXE, {});
        QVERIFY(_window.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_dir.filePath("run/quillane.socket")), 30000);
        // The window owns the queue once its Output page has loaded it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_home->runtime("queue.db.lock")), 30000);
    }

    void cleanupTestCase() {
        _window.kill();
        _window.waitForFinished();
    }

    void run_refuses_naming_the_window() {
        const CliResult run = _home->run({"run"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("in use by another Quillane (process " +
                                  QByteArray::number(_window.processId())),
                 run.err);
    }

    void add_hands_the_files_to_the_window() {
        MediaFolder season({{"Show.S01E01.mp4", "video.mp4"}, {"Show.S01E02.mp4", "video.mp4"}});
        const CliResult added = _home->run({"add", season.folder()});
        QCOMPARE(added.status, 0);
        QCOMPARE(added.out, ("handed " + season.folder() + " to the Quillane window\n").toUtf8());
        QVERIFY2(added.err.contains("add the jobs there"), added.err);
        QTRY_VERIFY_WITH_TIMEOUT(window_log().contains("Opening 1 paths from outside as a batch"),
                                 10000);
        QCOMPARE(_window.state(), QProcess::Running);
    }

    void options_the_window_cannot_take_are_refused() {
        MediaFolder season(MediaFolder::Files{{"Show.S01E01.mp4", "video.mp4"}});
        const CliResult added =
            _home->run({"add", season.folder(), "--output-dir", _dir.filePath("out")});
        QCOMPARE(added.status, 2);
        QVERIFY2(added.err.contains("without --output-dir or --existing"), added.err);
    }
};

QTEST_GUILESS_MAIN(TestCliWindow)
#include "test_cli_window.moc"
