// quillane-cli beside a running Quillane window that owns the queue: every command is carried
// out by the window, without a dialog, with the lines and status a run of quillane-cli's own
// gives; the CLI finds the window from an environment emptied as cron empties it.
#include "core/queue/queue_storage.h"
#include "support/cli_process.h"
#include "support/fake_scenario.h"
#include "support/media_folder.h"
#include "support/run_logs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <csignal>

namespace {
const MediaFolder::Files SEASON = {{"Show.S01E01.mp4", "video.mp4"},
                                   {"Show.S01E01.en.srt", "subs.srt"},
                                   {"Show.S01E02.mp4", "video.mp4"}};

// Lines with the job ids and the output folder taken out, to compare two runs.
QByteArray comparable(QByteArray text, const QString& out_dir) {
    text.replace(out_dir.toUtf8(), "OUT");
    return QString::fromUtf8(text)
        .replace(QRegularExpression(QStringLiteral("\\b[0-9a-f]{8}\\b")), QStringLiteral("ID"))
        .toUtf8();
}
} // namespace

class TestCliWindow : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<CliHome> _home;
    QProcess _window;

    QByteArray window_log() const { return run_logs(_home->runtime("logs")); }
    QString scenario() const { return _dir.filePath("scenario.txt"); }

private slots:
    void initTestCase() {
        _home = std::make_unique<CliHome>(_dir.path());
        _home->set_mp4box(QStringLiteral(FAKE_MP4BOX));
        _home->as_from_cron = true;
        // The window's MP4Box reads the scenario the window was started with.
        use_fake_scenario(_dir.path(), "write_output=1\n");
        // A window loads a short queue when its Output page opens, a long one (256 KiB) at once
        // after its first paint: a long one makes it own the queue without a click.
        {
            quillane::QueueStorage storage(_home->runtime("queue.db"));
            quillane::MuxJob job;
            job.status = quillane::JobStatus::CANCELLED;
            job.chapters = quillane::ChapterState{QString(2000, QLatin1Char('x'))};
            for (int i = 0; i < 200; ++i) {
                job.job_id = QUuid::createUuid();
                storage.save_job(job, i);
            }
        }
        QVERIFY(QFileInfo(_home->runtime("queue.db")).size() >= 256 * 1024);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A desktop session's runtime folder, which the cron job below knows nothing of.
        QVERIFY(QDir(_dir.path()).mkdir("session"));
        QVERIFY(QFile::setPermissions(_dir.filePath("session"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert("XDG_RUNTIME_DIR", _dir.filePath("session"));
        _window.setWorkingDirectory(_dir.path());
        _window.setProcessEnvironment(env);
        _window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _window.start(QUILLANE_EXE, {});
        QVERIFY(_window.waitForStarted());
        // The window owns the queue once it has read it ahead.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_home->runtime("queue.db.lock")), 30000);
    }

    void cleanupTestCase() {
        _window.kill();
        _window.waitForFinished();
    }

    // add, run and list from cron while the window owns the queue, then the same add and run
    // with no window at all: the same lines and statuses.
    void commands_from_cron_are_carried_out_by_the_window() {
        MediaFolder season(SEASON);
        const QString out = _dir.filePath("out");
        const CliResult added = _home->run({"add", season.folder(), "--output-dir", out});
        QCOMPARE(added.status, 0);
        QVERIFY2(!added.err.contains("in use"), added.err);
        QCOMPARE(added.out.count("\nadded ") + added.out.startsWith("added "), 2);
QVERIFY2(added.out.contains(out.toUtf8() + "/Show.S01E01_new.mp4 (") &&
                     added.out.contains("subtitles: French (Default), English"),
                 added.out);
        QTRY_VERIFY(window_log().contains("quillane-cli asks: add"));
        QVERIFY(!window_log().contains("as a batch")); // no dialog

        const CliResult run = _home->run({"run"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("completed ") && run.out.count("\n") == 2, run.out);
        QVERIFY(QFileInfo::exists(out + "/Show.S01E02_new.mp4"));
        const CliResult json = _home->run({"list", "--json"});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.out.count("\"status\": \"COMPLETED\""), 2);
        QCOMPARE(json.out.count("\"progress\": 100"), 2);
        QCOMPARE(_window.state(), QProcess::Running);

        // The same commands where no window runs.
        QTemporaryDir alone_dir;
        CliHome alone(alone_dir.path());
        alone.set_mp4box(QStringLiteral(FAKE_MP4BOX));
        alone.as_from_cron = true;
        const QString alone_out = alone_dir.filePath("out");
        const CliResult alone_added =
            alone.run({"add", season.folder(), "--output-dir", alone_out});
        QCOMPARE(alone_added.status, added.status);
        QCOMPARE(comparable(alone_added.out, alone_out), comparable(added.out, out));
        QCOMPARE(comparable(alone_added.err, alone_out), comparable(added.err, out));
        const CliResult alone_run = alone.run({"run"});
        QCOMPARE(alone_run.status, run.status);
        QCOMPARE(comparable(alone_run.out, alone_out), comparable(run.out, out));
    }

    // Ctrl+C on a run that follows the window's queue stops the job as a run of quillane-cli's
    // own does: MP4Box killed, the partial output gone, the job back in the queue.
    void ctrl_c_stops_the_followed_run() {
        MediaFolder season(MediaFolder::Files{{"Show.S01E05.mp4", "video.mp4"}});
        QCOMPARE(_home->run({"add", season.folder()}).status, 0);
        const QString output = season.path("Show.S01E05_new.mp4");
        const QString pids_file = _dir.filePath("pids");
        use_fake_scenario(_dir.path(), "write_output=1\nprogress_lines=2\nchild=1\nhang=1\npids=" +
                                           pids_file.toUtf8() + "\n");
        QProcess run;
        _home->start(run, {"run"});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pids_file).size() > 0, 20000);
        QTRY_VERIFY(QFileInfo::exists(output));

        QCOMPARE(::kill(pid_t(run.processId()), SIGINT), 0);
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 130);
        QVERIFY2(run.readAllStandardOutput().endsWith(output.toUtf8() + ": back in the queue\n"),
                 "no interrupted line");
        QTRY_VERIFY2(!QFileInfo::exists(output), "the partial output is left");
        const CliResult listed = _home->run({"list"});
        QVERIFY2(QRegularExpression(" QUEUED +0%  " + QRegularExpression::escape(output))
                     .match(QString::fromUtf8(listed.out))
                     .hasMatch(),
                 listed.out);

        use_fake_scenario(_dir.path(), "write_output=1\n");
        const CliResult again = _home->run({"run"});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.startsWith("completed "), again.out);
        QCOMPARE(_home->run({"clear-completed"}).out, QByteArray("3 completed job(s) removed\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliWindow)
#include "test_cli_window.moc"
