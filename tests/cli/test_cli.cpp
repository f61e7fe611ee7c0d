// quillane-cli end to end, with the MP4Box stand-in: every command, its output lines and exit
// status, a signal in the middle of a run, a queue owned by another process, and bad input.
#include "support/cli_process.h"
#include "support/fake_scenario.h"
#include "support/media_folder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Blank lines are dropped, so the newline that ends the output adds no empty last entry and the
// size is the number of printed lines.
QStringList lines(const QByteArray& text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The start is a regular expression, not plain text: one caller passes "skipped .*already in the
// queue". Characters such as ( or + in it would have to be escaped.
QStringList lines_starting(const QByteArray& text, const QString& start) {
    return lines(text).filter(QRegularExpression(QLatin1Char('^') + start));
}

// A process that is neither gone nor a zombie waiting to be reaped.
bool process_alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no stat file, so a failed open counts as not alive.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The stat text is the pid, the program's name in parentheses, then the state letter. The name
    // may itself hold spaces or parentheses, so the search is for the last one: in "123 (MP4Box) S
    // 1" it stands at 11 and the state at 13.
    const qsizetype close = text.lastIndexOf(')');
    // A killed process stays in /proc as a zombie (state Z) until its parent reaps it; counting
    // that as alive could make a test wait for a process that has already ended.
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Two episodes, one with its subtitles beside it and one with them under Subs, and a subtitle file
// that fits neither. The tests count on this: adding the folder gives two jobs, in episode order,
// and one unmatched line.
const MediaFolder::Files SEASON = {
    {"Show.S01E01.mp4", "video.mp4"},
    {"Show.S01E01.eng.srt", "subs.srt"},
    {"Show.S01E02.avi", "video_only.avi"},
    {"Subs/Show.S01E02.fre.forced.srt", "subs.srt"},
    {"notes.srt", "subs.srt"},
};
} // namespace

// Each test runs the built quillane-cli as a process of its own and judges it by exit status,
// standard output and standard error. Nothing is shared between two calls but the files on disk,
// so a later "list" shows what an earlier call really stored. The statuses expected here are 0 for
// done, 1 when a job failed or a request was turned down, 2 when the command could not be carried
// out at all, and 130 after a stop signal.
class TestCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // Declared after _dir, on whose folder it is built, so that it is destroyed first.
    std::unique_ptr<CliHome> _home;

    CliResult cli(const QStringList& arguments) { return _home->run(arguments); }

    // One line for each job, in queue order, beginning with the short id and ending with the
    // output path. The status is not looked at: a refused list gives no lines, just as an empty
    // queue does, so a test that must tell them apart checks the status itself.
    QStringList listed() { return lines(cli({"list"}).out); }

    // Starts `run` on an MP4Box stand-in that hangs once it has written part of its output (with
    // the scenario's further lines); `tree` gets its pid (and its child's), once it runs.
    void start_hanging_run(QProcess& run, const QByteArray& more, QList<QByteArray>& tree) {
        const QString pids_file = _dir->filePath("pids");
        // The further lines go in before "pids=", so each must end with its own newline or it
        // would run into the next setting.
        use_fake_scenario(_dir->path(), "write_output=1\nprogress_lines=2\nhang=1\n" + more +
                                            "pids=" + pids_file.toUtf8() + "\n");
        _home->start(run, {"run"});
        // A failed check returns from this helper only and the test goes on. The tree is then
        // still empty, which is why the callers check it before they use a pid.
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pids_file).size() > 0, 20000);
        QFile pids(pids_file);
        QVERIFY(pids.open(QIODevice::ReadOnly));
        tree = pids.readAll().trimmed().split(' ');
    }

    // The id list shows for the job writing `output`.
    QString id_of(const QString& output) {
        // The output path ends the line and the id is its first word. When a finished job and a
        // waiting one write the same output, the earlier line wins.
        for (const QString& line : listed())
            if (line.endsWith(output))
                return line.section(QLatin1Char(' '), 0, 0);
        return {};
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so each starts
    // with a new folder and an empty queue.
    void init() {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _home = std::make_unique<CliHome>(_dir->path());
        // Set before any command runs, so that no test depends on a real MP4Box being installed.
        _home->set_mp4box(QStringLiteral(FAKE_MP4BOX));
        // The default is a run that succeeds. A test that needs a failure or a hang replaces the
        // scenario before its own "run".
        use_fake_scenario(_dir->path(), "write_output=1\nprogress_lines=5\n");
    }

    // The messages are beginnings, not whole lines: the test adds "quillane-cli: " in front and
    // compares with startsWith, so the wording after "add needs at least one" may change freely.
    void usage_errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"frob"} << "unknown command 'frob'";
        QTest::newRow("unknown option")
            << QStringList{"list", "--xml"} << "unknown option '--xml' for list";
        QTest::newRow("add without paths") << QStringList{"add"} << "add needs at least one";
        QTest::newRow("bad --existing") << QStringList{"add", "x", "--existing", "maybe"}
                                        << "--existing takes skip, overwrite or fail";
        QTest::newRow("--output-dir without a value")
            << QStringList{"add", "x", "--output-dir"} << "option --output-dir needs a value";
        // An id and --failed exclude each other; giving both is refused rather than one of them
        // being ignored.
        QTest::newRow("retry with both")
            << QStringList{"retry", "abc", "--failed"} << "retry takes one job id or --failed";
        QTest::newRow("remove without ids") << QStringList{"remove"} << "remove needs at least";
        QTest::newRow("run with an argument")
            << QStringList{"run", "now"} << "run takes no arguments, not 'now'";
    }

    void usage_errors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliResult result = cli(arguments);
        QCOMPARE(result.status, 2);
        // The complaint goes to standard error alone, so a script that reads the output gets
        // nothing it could take for a result.
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.startsWith("quillane-cli: " + message.toUtf8()), result.err);
        QVERIFY(result.err.contains("Try 'quillane-cli --help'"));
        // A usage error touches nothing: no queue was opened.
        QVERIFY(!QFile::exists(_home->runtime("queue.db")));
    }

    void help_and_version() {
        for (const char* option : {"--help", "-h"}) {
            const CliResult help = cli({option});
            QCOMPARE(help.status, 0);
            QVERIFY(help.out.startsWith("Usage: quillane-cli COMMAND"));
            // Fragments rather than the whole text, so the help can be reworded as long as every
            // command and the exit statuses, 130 among them, stay documented.
            for (const char* part :
                 {"add PATH...", "--output-dir DIR", "run ", "list [--json]", "retry ID|--failed",
                  "remove ID...", "clear-completed", "Exit status:", "130"})
                QVERIFY2(help.out.contains(part), part);
        }
        const CliResult version = cli({"--version"});
        QCOMPARE(version.status, 0);
        // Three numbers and a newline, nothing else. The number itself is left open so that a new
        // version needs no change here.
        QVERIFY2(QRegularExpression("^quillane-cli \\d+\\.\\d+\\.\\d+\\n$")
                     .match(QString::fromUtf8(version.out))
                     .hasMatch(),
                 version.out);
    }

    void links_no_display_library() {
        QProcess ldd;
        // ldd also lists the libraries that other libraries pull in, so an indirect link to a
        // display library is caught as well.
        ldd.start("ldd", {QStringLiteral(QUILLANE_CLI)});
        QVERIFY(ldd.waitForFinished());
        const QByteArray libraries = ldd.readAllStandardOutput();
        // Checked first because the loop below only looks for absences: with empty output from ldd
        // it would pass without having shown anything.
        QVERIFY2(libraries.contains("libQt6Core"), libraries);
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network",
                                    "libX11", "libxcb", "libGL", "libfontconfig"})
            QVERIFY2(!libraries.contains(library), library);
    }

    // One story in which each step builds on the queue and the files that the step before left, so
    // the order of the blocks matters.
    void add_list_run_and_clear() {
        MediaFolder season(SEASON);
        const QString first = season.path("Show.S01E01_new.mp4");
        const QString second = season.path("Show.S01E02_new.mp4");

        const CliResult added = cli({"add", season.folder()});
        QCOMPARE(added.status, 0);
        const QStringList jobs = lines_starting(added.out, "added ");
        QCOMPARE(jobs.size(), 2);
        QVERIFY2(jobs[0].contains(season.path("Show.S01E01.mp4") + " -> " + first), added.out);
        QVERIFY2(jobs[0].contains("subtitles: ") && jobs[0].contains("English"), added.out);
        // The second episode has no subtitles beside it; its French ones come from the Subs
        // folder, matched by name.
        QVERIFY2(jobs[1].contains("tags: S01E02"), added.out);
        QVERIFY2(jobs[1].contains(" -> " + second) && jobs[1].contains("French (Forced)"),
                 added.out);
        // A subtitle file without a video is reported and does not fail the call: the status above
        // is still 0.
        QCOMPARE(lines_starting(added.out, "unmatched "),
                 QStringList{"unmatched " + season.path("notes.srt") + ": no video has this name"});

        const QStringList queued = listed();
        QCOMPARE(queued.size(), 2);
        QVERIFY(queued[0].contains(" QUEUED ") && queued[0].endsWith(first));
        // The id is the second word of an "added" line but the first word of a "list" line; both
        // must be the same short form.
        QCOMPARE(queued[0].section(' ', 0, 0), jobs[0].section(' ', 1, 1));

        const CliResult json = cli({"list", "--json"});
        QCOMPARE(json.status, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1]["output_file"].toString(), second);
        QCOMPARE(rows[1]["video"].toString(), season.path("Show.S01E02.avi"));
        QCOMPARE(rows[1]["status"].toString(), QStringLiteral("QUEUED"));
        // JSON carries the full id, the plain list only its beginning, hence startsWith and not
        // equality.
        QVERIFY(rows[1]["id"].toString().startsWith(queued[1].section(' ', 0, 0)));

        const CliResult run = cli({"run"});
        QCOMPARE(run.status, 0);
        // The results come in queue order. Completed jobs stay in the queue until they are
        // cleared, so id_of still finds them after the run.
        QCOMPARE(lines(run.out), (QStringList{"completed " + id_of(first) + " " + first,
                                              "completed " + id_of(second) + " " + second}));
        // Not a terminal: plain progress lines, each job's numbered.
        QVERIFY2(run.err.contains("[1/2] Show.S01E01_new.mp4: ") &&
                     run.err.contains("[2/2] Show.S01E02_new.mp4: "),
                 run.err);
        // A carriage return belongs to the line rewritten on a terminal; in a captured log it
        // would garble the text.
        QVERIFY(!run.err.contains('\r'));
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        QVERIFY(listed()[0].contains(" COMPLETED  100% "));
        // Progress is not stored, but a completed job was done whole.
        QCOMPARE(QJsonDocument::fromJson(cli({"list", "--json"}).out)
                     .array()[0]
                     .toObject()["progress"]
                     .toInt(),
                 100);

        // The outputs exist now: skipped, refused or overwritten as asked.
        const CliResult again = cli({"add", season.folder()});
        // Without --existing an output that exists is skipped, and skipping everything still
        // counts as success.
        QCOMPARE(again.status, 0);
        QCOMPARE(lines_starting(again.out, "skipped ").size(), 2);
        QVERIFY(again.out.contains("skipped " + season.path("Show.S01E01.mp4").toUtf8() + ": " +
                                   first.toUtf8() + " exists"));
        // With "fail" it is all or nothing: both outputs exist, neither job is added, and the
        // queue keeps its two completed ones.
        const CliResult refused = cli({"add", season.folder(), "--existing", "fail"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("2 output file(s) exist, nothing added"), refused.err);
        QCOMPARE(listed().size(), 2);
        // Also covers the other spelling: the value joined with "=", and the option placed before
        // the path.
        const CliResult overwrite = cli({"add", "--existing=overwrite", season.folder()});
        QCOMPARE(overwrite.status, 0);
        // The queue now holds four jobs, two completed and two waiting, for the same two outputs.
        QCOMPARE(lines_starting(overwrite.out, "added ").size(), 2);
        // Waiting jobs are never doubled, whatever the choice.
        QCOMPARE(lines_starting(cli({"add", season.folder(), "--existing", "overwrite"}).out,
                                "skipped .*already in the queue")
                     .size(),
                 2);

        // Of the four jobs the two completed ones go and the two waiting ones stay.
        const CliResult cleared = cli({"clear-completed"});
        QCOMPARE(cleared.status, 0);
        QCOMPARE(cleared.out, QByteArray("2 completed job(s) removed\n"));
        const QStringList left = listed();
        QCOMPARE(left.size(), 2);
        QVERIFY(left[0].contains(" QUEUED ") && left[1].contains(" QUEUED "));
    }

    // On a terminal the progress is one line rewritten in place (through script(1)'s terminal).
    void progress_on_a_terminal() {
        const QString script = QStandardPaths::findExecutable("script");
        if (script.isEmpty())
            QSKIP("script(1) is not installed: no terminal to run quillane-cli on");
        // A system without terminal devices (a container or chroot without /dev/pts).
        if (QProcess::execute(script, {"-qec", "true", "/dev/null"}) != 0)
            QSKIP("script(1) cannot open a terminal here (no /dev/pts?)");
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        QProcess run;
        // script is started directly and not through _home->start, so the folder and the
        // environment have to be set by hand.
        run.setWorkingDirectory(_dir->path());
        run.setProcessEnvironment(_home->environment());
        // With -e script passes on the exit status of its command, so the exit code checked below
        // is that of quillane-cli; -q keeps script's own messages out of the output, and /dev/null
        // takes the recording.
        run.start(script, {"-qec", QStringLiteral("'%1' run").arg(QUILLANE_CLI), "/dev/null"});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        const QByteArray screen = run.readAllStandardOutput();
        // The carriage return goes back to the first column and the escape sequence erases the
        // rest of the line, so a shorter text leaves no tail of a longer one.
        QVERIFY2(screen.contains("\r\033[K[1/1] Show.S01E01_new.mp4: "), screen);
        // Cleared before the result line, which stands on a line of its own.
        QVERIFY2(screen.contains("\r\033[Kcompleted "), screen);
        // Equal counts mean that no progress text was written without erasing the line first.
        QCOMPARE(screen.count("[1/1]"), screen.count("\r\033[K[1/1]"));
    }

    void add_into_an_output_folder() {
        MediaFolder season(SEASON);
        const QString out = _dir->filePath("library/Show");
        const CliResult added = cli({"add", season.path("Show.S01E01.mp4"), "--output-dir", out});
        QCOMPARE(added.status, 0);
        QVERIFY2(added.out.contains(" -> " + QDir(out).filePath("Show.S01E01_new.mp4").toUtf8()),
                 added.out);
        // Neither "library" nor "Show" existed: add makes the whole path itself, before any run.
        QVERIFY(QFileInfo(out).isDir());
    }

    void failure_retry_and_remove() {
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        const QString output = season.path("Show.S01E01_new.mp4");
        const QString id = id_of(output);
        // Replaces the scenario from init: from here on each run fails, until the test ends.
        use_fake_scenario(_dir->path(), "exit_code=1\n");
        const CliResult run = cli({"run"});
        // The run itself went through, but one failed job is enough for status 1.
        QCOMPARE(run.status, 1);
        QCOMPARE(lines(run.out),
                 QStringList{"failed " + id + " " + output + ": MP4Box exited with code 1"});
        QVERIFY(listed()[0].contains(" FAILED "));

        // Any unique beginning of the id names the job.
        const CliResult retried = cli({"retry", id.left(4).toUpper()});
        QCOMPARE(retried.status, 0);
        QCOMPARE(retried.out, ("queued " + id + " " + output + "\n").toUtf8());
        // The job was put back a moment ago, so a second retry finds it QUEUED and is turned down
        // with status 1.
        const CliResult not_failed = cli({"retry", id});
        QCOMPARE(not_failed.status, 1);
        QVERIFY2(not_failed.err.contains("is QUEUED; only failed or cancelled jobs"),
                 not_failed.err);
        // Fails the job once more, so that --failed has one to put back.
        QCOMPARE(cli({"run"}).status, 1);
        QCOMPARE(cli({"retry", "--failed"}).out, QByteArray("1 failed job(s) back in the queue\n"));

        // An unknown id among them removes nothing.
        const CliResult unknown = cli({"remove", id, "ffffffff"});
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.err.contains("no job with the id 'ffffffff'"));
        QCOMPARE(listed().size(), 1);
        const CliResult removed = cli({"remove", id});
        QCOMPARE(removed.status, 0);
        QCOMPARE(removed.out, ("removed " + id + " " + output + "\n").toUtf8());
        QVERIFY(listed().isEmpty());
    }

    void signal_mid_run_data() {
        // All three signals are held to the same result: status 130, the job back in the queue,
        // and no partial output.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        // The ssh session or terminal it ran in went away.
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signal_mid_run() {
        QFETCH(int, signal);
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        const QString output = season.path("Show.S01E01_new.mp4");
        QProcess run;
        QList<QByteArray> tree;
        start_hanging_run(run, "child=1\n", tree);
        // The partial output must be there before the signal, or its absence afterwards would show
        // nothing.
        QTRY_VERIFY(QFileInfo::exists(output));
        QCOMPARE(tree.size(), 2);

        // Only quillane-cli gets the signal; ending MP4Box and its child is left to it.
        QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
        QVERIFY(run.waitForFinished(20000));
        // A process killed by the signal itself would give CrashExit, so this shows that the
        // signal was handled and the program left on its own.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 130);
        // Asked only now that the run has ended, since list is refused while another process holds
        // the queue.
        const QString id = id_of(output);
        QCOMPARE(run.readAllStandardOutput(),
                 ("interrupted " + id + " " + output + ": back in the queue\n").toUtf8());
        // The processes may take a moment to disappear after quillane-cli has exited, so each is
        // polled rather than checked once.
        for (const QByteArray& pid : tree)
            QTRY_VERIFY2(!process_alive(pid.toLongLong()), pid);
        QVERIFY2(!QFileInfo::exists(output), "the partial output is left");
        QVERIFY(listed()[0].contains(" QUEUED "));

        // A later run takes the job again.
        use_fake_scenario(_dir->path(), "write_output=1\n");
        const CliResult later = cli({"run"});
        QCOMPARE(later.status, 0);
        QCOMPARE(later.out, ("completed " + id + " " + output + "\n").toUtf8());
    }

    // A service manager signals every process of the service: when MP4Box dies of the signal
    // before quillane-cli has handled its own, the job still goes back, not to FAILED.
    void stop_signal_reaching_mp4box_first() {
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        const QString output = season.path("Show.S01E01_new.mp4");
        QProcess run;
        QList<QByteArray> tree;
        start_hanging_run(run, "", tree);
        QVERIFY(!tree.isEmpty());
        const pid_t mp4box = pid_t(tree.first().toLongLong());

        QCOMPARE(::kill(mp4box, SIGTERM), 0);
        // Leaves quillane-cli time to notice that MP4Box has died before its own signal arrives.
        // Without the pause the two could be handled in the usual order and the case would not be
        // tested.
        QTest::qWait(300);
        QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 130);
        QVERIFY(listed()[0].contains(" QUEUED "));
        QVERIFY2(!QFileInfo::exists(output), "the partial output is left");
    }

    // With "Jobs at once" at 2 both episodes run together, each on its own progress; a signal
    // puts both back in the queue.
    void two_jobs_at_once_both_put_back_on_a_signal() {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one core: the settings allow one job at a time");
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.folder()}).status, 0);
        QFile config(_home->runtime("config.toml"));
        // Appended, so that what config.toml already holds stays in force.
        QVERIFY(config.open(QIODevice::Append));
        config.write("[output]\njobs_at_once = 2\n");
        config.close();
        use_fake_scenario(_dir->path(), "write_output=1\nprogress_lines=2\nhang=1\n");

        QProcess run;
        _home->start(run, {"run"});
        QVERIFY(run.waitForStarted());
        QByteArray progress;
        // The condition is evaluated again at each try and each read empties the buffer, so the
        // pieces are gathered in one string. Since the first job hangs and never ends, "[2/2]" can
        // appear only if the second was started beside it.
        QTRY_VERIFY_WITH_TIMEOUT((progress += run.readAllStandardError()).contains("[2/2] "),
                                 20000);
        QVERIFY2(progress.contains("[1/2] "), progress);
        QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 130);
        // One line for each job that was stopped, not one for the whole run.
        QCOMPARE(lines_starting(run.readAllStandardOutput(), "interrupted ").size(), 2);
        const QStringList after = listed();
        QCOMPARE(after.size(), 2);
        for (const QString& line : after)
            QVERIFY2(line.contains(" QUEUED "), qPrintable(line));
        QVERIFY(!QFileInfo::exists(season.path("Show.S01E01_new.mp4")));
        QVERIFY(!QFileInfo::exists(season.path("Show.S01E02_new.mp4")));
    }

    // Every call writes a log, failed or not; the oldest go so that 50 remain, as a window's start
    // keeps them, but never one that a live program still writes.
    void old_logs_are_pruned() {
        const QDir logs(_home->runtime("logs"));
        QVERIFY(logs.mkpath("."));
        // The names differ only in the seconds, 00 to 54, so sorting by name is sorting by age.
        for (int i = 0; i < 55; ++i) {
            // The number is padded to two digits, 7 becoming "07"; unpadded, "10" would sort
            // before "7".
            QFile old(logs.filePath(QStringLiteral("quillane_2020-01-01_00-00-%1_abcdefg.log")
                                        .arg(i, 2, 10, QLatin1Char('0'))));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        // The oldest is a window's, open for days: it holds its log as a running program does.
        QFile live(logs.filePath("quillane_2020-01-01_00-00-00_abcdefg.log"));
        QVERIFY(live.open(QIODevice::Append));
        // The shared lock lasts as long as this file is open, which is to the end of the test, and
        // marks the log as still being written.
        QCOMPARE(::flock(live.handle(), LOCK_SH), 0);
        // The call fails for want of such a job, yet it must write its log and prune the old ones.
        QCOMPARE(cli({"remove", "ffffffff"}).status, 2);
        const QStringList kept = logs.entryList({"*.log"}, QDir::Files, QDir::Name);
        // 55 old logs and the call's own make 56, so six have to go. 00 is the oldest but locked,
        // so 01 to 06 go instead, leaving 00, 07 to 54 and the new one: 1 + 48 + 1 = 50.
        QCOMPARE(kept.size(), 50);
        QVERIFY(kept.contains("quillane_2020-01-01_00-00-00_abcdefg.log"));
        QVERIFY(!kept.contains("quillane_2020-01-01_00-00-06_abcdefg.log"));
        QVERIFY(kept.contains("quillane_2020-01-01_00-00-07_abcdefg.log"));
        // Sorted by name, the log of this call comes last because its date is later than those of
        // 2020.
        QVERIFY2(!kept.last().contains("2020-01-01"), qPrintable(kept.last())); // its own
    }

    void queue_owned_by_another_process() {
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        const QStringList before = listed();
        {
            // As a window holds it while it has the queue open.
            QLockFile lock(_home->runtime("queue.db.lock"));
            // Zero means not to wait: nothing else should hold the lock here, so failing to get it
            // at once is an error of the test's setup.
            QVERIFY(lock.tryLock(0));
            // The lock file records the pid of its holder, here the test program, and the message
            // must name it so that a user can find the process.
            const QByteArray owner =
                QStringLiteral("process %1").arg(QCoreApplication::applicationPid()).toUtf8();
            // "list" is in the set too: even a command that only reads is refused while another
            // process owns the queue.
            for (const QStringList& arguments :
                 {QStringList{"run"}, QStringList{"list"}, QStringList{"clear-completed"},
                  QStringList{"add", season.path("Show.S01E02.avi")}}) {
                const CliResult refused = cli(arguments);
                QCOMPARE(refused.status, 2);
                QVERIFY(refused.out.isEmpty());
                QVERIFY2(refused.err.contains("is in use by another Quillane (" + owner),
                         refused.err);
                QVERIFY(refused.err.contains("queue.db.lock"));
            }
        }
        // The block has ended and released the lock, so list works again and shows that none of
        // the refused commands changed anything.
        QCOMPARE(listed(), before);
        QVERIFY(!QFileInfo::exists(season.path("Show.S01E01_new.mp4")));
    }

    // A queue file that cannot be written (no lock file can be made beside it) stores nothing:
    // every change is refused as an error, never reported as made.
    void unwritable_queue_is_an_error() {
        MediaFolder season(SEASON);
        // Must come before the folder is locked, because afterwards the file could no longer be
        // made.
        QCOMPARE(cli({"list"}).status, 0); // the queue file exists, empty
        // A folder nobody may write to; root writes anywhere but into an immutable folder.
        const QString folder = _home->runtime("");
        // Permission bits do not hold root back, so for root the folder gets the immutable
        // attribute instead.
        const bool root = ::geteuid() == 0;
        // A failure on either way skips the test, be it a missing chattr or a file system without
        // the attribute.
        if (root ? QProcess::execute("chattr", {"+i", folder}) != 0
                 : !QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            QSKIP("the queue folder cannot be made unwritable here");
        // A failed check returns from the middle of the test; the guard still makes the folder
        // writable again, without which the temporary folder could not be removed.
        const auto writable_again = qScopeGuard([&] {
            if (root)
                QProcess::execute("chattr", {"-i", folder});
            else
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Even "run" and "clear-completed", with nothing to do in an empty queue, must report the
        // error and not claim success.
        for (const QStringList& arguments :
             {QStringList{"add", season.path("Show.S01E01.mp4")}, QStringList{"run"},
              QStringList{"retry", "--failed"}, QStringList{"clear-completed"}}) {
            const CliResult refused = cli(arguments);
            QCOMPARE(refused.status, 2);
            QVERIFY2(refused.out.isEmpty(), refused.out);
            QVERIFY2(refused.err.contains("queue.db cannot be written"), refused.err);
        }
        // Reading needs no write access, so list still succeeds, and the empty queue shows that
        // the refused add stored nothing.
        QCOMPARE(cli({"list"}).status, 0);
        QVERIFY(listed().isEmpty());
    }

    // A name is printed with its control characters visible: an escape sequence does not reach
    // the terminal, a newline does not forge a line a script reads.
    void control_characters_in_names_are_shown_escaped() {
        // The name holds an escape sequence that sets a terminal's title, and after it a newline
        // with text that looks like a result line of "run".
        MediaFolder season(
            MediaFolder::Files{{"Evil\x1b]0;pwned\x07\ncompleted 0 x.S01E01.mp4", "video.mp4"}});
        const QString name = QString::fromUtf8("Evil\x1b]0;pwned\x07\ncompleted 0 x.S01E01.mp4");
        const CliResult added = cli({"add", season.path(name)});
        QCOMPARE(added.status, 0);
        // One job must give one line; a raw newline from the name would make it two.
        QCOMPARE(added.out.count('\n'), 1);
        // Escape is shown as \e, the bell as \x07 and the newline as \n, while the ordinary
        // characters around them stay as they are.
        QVERIFY2(added.out.contains("Evil\\e]0;pwned\\x07\\ncompleted 0 x.S01E01"), added.out);
        QVERIFY(!added.out.contains('\x1b'));
        const CliResult list = cli({"list"});
        QCOMPARE(list.out.count('\n'), 1);
        QVERIFY(!list.out.contains('\x07'));
        // JSON keeps the name exact.
        QCOMPARE(QJsonDocument::fromJson(cli({"list", "--json"}).out)
                     .array()[0]
                     .toObject()["video"]
                     .toString(),
                 season.path(name));
        // The result line and the progress carry the name too, so both streams of a run are
        // checked as well.
        const CliResult run = cli({"run"});
        QCOMPARE(run.out.count('\n'), 1);
        QVERIFY(!run.err.contains('\x1b'));
    }

    // `run | head -1`: the reader goes, the run does not, and its jobs complete.
    void closed_standard_output_does_not_stop_a_run() {
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.folder()}).status, 0);
        QProcess shell;
        shell.setWorkingDirectory(_dir->path());
        shell.setProcessEnvironment(_home->environment());
        // "true" exits without reading, so the pipe soon has no reader and writing to it fails.
        // PIPESTATUS gives the status of quillane-cli, where $? would give that of "true"; it is a
        // bash feature, so plain sh will not do.
        shell.start("bash",
                    {"-c", QStringLiteral("'%1' run | true; echo \"status ${PIPESTATUS[0]}\"")
                               .arg(QStringLiteral(QUILLANE_CLI))});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.readAllStandardOutput(), QByteArray("status 0\n"));
        // Status 0 alone could also come from a run that stopped early, so the queue is asked
        // whether both jobs were finished.
        for (const QString& line : listed())
            QVERIFY2(line.contains(" COMPLETED "), qPrintable(line));
    }

    // A library's layout from the name template: folders made, fields from the video's tags.
    void name_template_lays_out_a_library() {
        MediaFolder season(SEASON);
        const QString library = _dir->filePath("library");
        // Each slash in the template starts a folder and ":02" pads to two digits, so season 1
        // becomes "01". The template has no extension; ".mp4" is added to the name.
        const CliResult added =
            cli({"add", season.path("Show.S01E01.mp4"), "--output-dir", library, "--name",
                 "{show}/Season {season:02}/{show} - S{season:02}E{episode:02}"});
        QCOMPARE(added.status, 0);
        QVERIFY2(
            added.out.contains(" -> " + library.toUtf8() + "/Show/Season 01/Show - S01E01.mp4"),
            added.out);
        // This file's name has no year, and a field without a value is refused rather than left
        // blank in the output name.
        const CliResult unnamed = cli({"add", season.path("Show.S01E02.avi"), "--name", "{year}"});
        QCOMPARE(unnamed.status, 1);
        QVERIFY2(unnamed.err.contains("needs {year}"), unnamed.err);
    }

    void bad_input_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such path")
            << "missing.mkv" << QStringList{} << "missing.mkv: no such file or folder";
        // The Subs folder exists but holds nothing except a subtitle file.
        QTest::newRow("folder without videos") << "Subs" << QStringList{} << "no video files in";
        // notes.srt is a file, so no folder can be made below it, whatever the permissions and
        // even for root.
        QTest::newRow("output folder under a file")
            << "Show.S01E01.mp4" << QStringList{"--output-dir", "notes.srt/out"}
            << "cannot make the output folder";
    }

    void bad_input() {
        QFETCH(QString, given);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        MediaFolder season(SEASON);
        // One job is queued beforehand, so that comparing the list before and after also shows
        // that existing jobs survive the refused call.
        QCOMPARE(cli({"add", season.path("Show.S01E02.avi")}).status, 0);
        const QStringList before = listed();
        QStringList arguments{"add", season.path(given)};
        // Options pass unchanged; their values are taken as paths inside the season folder.
        for (const QString& option : options)
            arguments << (option.startsWith("--") ? option : season.path(option));
        const CliResult result = cli(arguments);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message.toUtf8()), result.err);
        QCOMPARE(listed(), before);
    }

    void unwritable_output_folder() {
        if (::geteuid() == 0)
            QSKIP("root can write to any folder: the unwritable folder cannot be made here");
        MediaFolder season(SEASON);
        const QString locked = _dir->filePath("locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        const CliResult result = cli({"add", season.folder(), "--output-dir", locked});
        // Put back before the checks, since a failed check returns at once and would leave a
        // folder that cannot be cleaned up.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder is tried when the job is added, so the user hears of it then and not in the
        // middle of a later run.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains("cannot write to the output folder"), result.err);
        QVERIFY(listed().isEmpty());
    }

    void damaged_queue_file() {
        QFile damaged(_home->runtime("queue.db"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Not a database at all, and uniform, so that the comparison with the backup at the end is
        // exact.
        const QByteArray garbage(4096, 'x');
        damaged.write(garbage);
        damaged.close();
        const CliResult result = cli({"list"});
        // A damaged queue does not stop the command: it goes on with a new, empty one and says on
        // standard error where the old file went.
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.contains("queue.db.unreadable.bak"), result.err);
        // Nothing lost: the damaged file is kept whole beside the new one.
        QFile backup(_home->runtime("queue.db.unreadable.bak"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), garbage);
    }

    void mp4box_missing() {
        MediaFolder season(SEASON);
        QCOMPARE(cli({"add", season.path("Show.S01E01.mp4")}).status, 0);
        _home->set_mp4box(_dir->filePath("no/MP4Box"));
        // This folder does not exist either, so an MP4Box installed on the machine cannot be found
        // in place of the configured one.
        _home->path = _dir->filePath("empty-path");
        const CliResult result = cli({"run"});
        // Cleared before the checks, so that the later list call runs in the usual environment.
        _home->path.clear();
        // Status 2 and not 1: no job was tried, so none is marked FAILED and the job waits for a
        // corrected setting.
        QCOMPARE(result.status, 2);
        // The message has to be enough to fix the problem: what is missing, the path that was
        // tried, the settings file and the key to set in it.
        for (const QByteArray& part :
             {QByteArray("MP4Box not found"), ("\"" + _dir->filePath("no/MP4Box") + "\"").toUtf8(),
              _home->runtime("config.toml").toUtf8(), QByteArray("set mp4box_path")})
            QVERIFY2(result.err.contains(part), result.err);
        QVERIFY(listed()[0].contains(" QUEUED "));
    }
};

// Makes a main with QCoreApplication, which QProcess needs, but without a GUI, so the tests run on
// a machine with no display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
