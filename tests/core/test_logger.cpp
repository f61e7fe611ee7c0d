/*
 * Runs the logger against real files in temporary directories and reads them back: line format,
 * level gate, exception text, roll-over under several threads and the clean-up of old logs. The
 * log file comes into being with the first line that passes the level gate, and at INFO or below a
 * program-name line goes in ahead of it. Line indexes and file counts in these tests rest on that.
 */
#include "core/errors.h"
#include "core/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace quillane;

namespace {
// Blank lines are dropped, so indexes count written text lines; a file that can't be opened gives
// an empty list.
QStringList read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void touch(const QDir& dir, const QString& name) {
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// The minute is padded to two digits, 7 becoming 07, so that sorting the names as text also sorts
// them by time.
QString log_name(int minute, const char* id) {
    return QStringLiteral("quillane_2025-01-01_10-%1-00_%2.log")
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(id));
}
} // namespace

class TestLogger : public QObject {
    Q_OBJECT
private slots:
    void file_name_rule() {
        // The name is a date, a time and seven letters or digits, joined so that plain name order
        // is time order.
        const QString name = make_log_file_name();
        QVERIFY2(QRegularExpression(QStringLiteral(
                     R"(^quillane_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_[0-9A-Za-z]{7}\.log$)"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
    }

    void first_line_format_and_tags() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("logs/sub/run.log");
        Logger log(file);
        QVERIFY(QDir(tmp.filePath("logs/sub")).exists()); // directory made at construction
        QVERIFY(!QFile::exists(file));                      // file only on the first line
        // The surrounding spaces and the newline are trimmed. This first call writes two lines,
        // the program name and then the message, so two calls make three lines in the file.
        log.info(QStringLiteral("   hello world \n"));
        // A source passed with the call replaces the logger's default for that line alone.
        log.info(QStringLiteral("page"), LogSource::FE);
        const QStringList lines = read_lines(file);
        QCOMPARE(lines.size(), 3);
        const QRegularExpression format(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - INFO - (.*)$)"));
        QCOMPARE(format.match(lines[0]).captured(1), QStringLiteral("[BE]: Quillane v2.1.2"));
        QCOMPARE(format.match(lines[1]).captured(1), QStringLiteral("[BE]: hello world"));
        QCOMPARE(format.match(lines[2]).captured(1), QStringLiteral("[FE]: page"));
    }

    void level_gate() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("run.log");
        Logger log(file, LogLevel::DEBUG, false, LogSource::FE);
        // The logger was built at DEBUG, so it is this later call that holds back the two quiet
        // lines, and with them the creation of the file.
        log.set_log_level(LogLevel::WARNING);
        log.info(QStringLiteral("quiet"));
        log.debug(QStringLiteral("quiet"));
        QVERIFY(!QFile::exists(file));
        log.warning(QStringLiteral("loud"));
        const QStringList lines = read_lines(file);
        QCOMPARE(lines.size(), 1); // no program-name line below INFO
        QVERIFY(lines[0].endsWith(QLatin1String(" - WARNING - [FE]: loud")));
    }

    void exception_report() {
        QTemporaryDir tmp;
        Logger log(tmp.filePath("run.log"));
        try {
            throw std::runtime_error("boom");
        } catch (...) {
            // No exception object is passed, so the logger has to take it from the one being
            // handled; the call therefore belongs inside a catch block.
            log.exception(QStringLiteral("Mux failed"));
        }
        const QStringList lines = read_lines(tmp.filePath("run.log"));
        QVERIFY(lines[1].endsWith(QLatin1String("ERROR - [BE]: Mux failed")));
        QCOMPARE(lines[2], QStringLiteral("std::runtime_error: boom"));
    }

    void roll_over_keeps_six_files_and_whole_lines() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("run.log");
        // The limit is 300 bytes. A thread's line takes about 76 with its line end, so three fit
        // in a file and 300 lines need about a hundred files, far more than are kept.
        Logger log(file, LogLevel::DEBUG, false, LogSource::BE, 300);
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it, while the threads share the
        // one logger by reference.
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 100; ++i)
                    log.info(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                             QString(20, QLatin1Char('x')));
            });
        // The files are read only after every thread has ended, so no roll-over can rename them
        // during the checks.
        for (auto& th : threads)
            th.join();
        QStringList files = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
        // The current file and five numbered ones remain; older ones have been dropped.
        QCOMPARE(files, (QStringList{"run.log", "run.log.1", "run.log.2", "run.log.3", "run.log.4",
                                     "run.log.5"}));
        // The program-name line would not match this pattern; it was in the first file, which has
        // long been rolled away. A line mixed from two threads or cut by a roll-over would fail
        // too.
        const QRegularExpression whole(QStringLiteral(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - INFO - \[BE\]: thread \d line \d+ x{20}$)"));
        for (const QString& name : files) {
            QFileInfo info(tmp.filePath(name));
            QVERIFY(info.size() < 300);
            for (const QString& line : read_lines(info.filePath()))
                QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
        }
    }

    void clean_up_deletes_oldest() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        // Creates minutes 59 down to 07, so the files with the oldest names are the newest on
        // disk. Deleting by file time instead of name would remove the wrong ones.
        for (int i = 0; i < 53; ++i)
            touch(dir, log_name(59 - i, "abcdefg"));
        touch(dir, QStringLiteral("quillane_2000-01-01_00-00-00_abcdefg.log.1"));
        Logger log(dir.filePath("quillane_2025-01-01_11-00-00_current.log"));
        // 53 files against a limit of 50: minutes 07, 08 and 09 go and 10 stays. The logger's own
        // file doesn't count, as nothing has been logged to create it.
        log.clean_up_logs(50);
        QVERIFY(!QFile::exists(dir.filePath(log_name(7, "abcdefg"))));
        QVERIFY(!QFile::exists(dir.filePath(log_name(8, "abcdefg"))));
        QVERIFY(!QFile::exists(dir.filePath(log_name(9, "abcdefg"))));
        QVERIFY(QFile::exists(dir.filePath(log_name(10, "abcdefg"))));
        QVERIFY(QFile::exists(dir.filePath("quillane_2000-01-01_00-00-00_abcdefg.log.1")));
        // The pattern leaves out the .log.1 file, which is neither counted nor deleted although
        // its date is the oldest.
        QCOMPARE(dir.entryList({"*.log"}, QDir::Files).size(), 50);
        log.clean_up_logs(50); // at the limit: nothing more goes
        QCOMPARE(dir.entryList({"*.log"}, QDir::Files).size(), 50);
    }

    void clean_up_stops_on_stray_name() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        for (int i = 0; i < 5; ++i)
            touch(dir, log_name(i, "abcdefg"));
        touch(dir, QStringLiteral("notes.log"));
        Logger log(dir.filePath("x.log"));
        // The stray name raises the error before anything is deleted: five dated files and
        // notes.log make the six still there, though the limit was 1.
        QVERIFY_THROWS_EXCEPTION(QuillaneError, log.clean_up_logs(1));
        QCOMPARE(dir.entryList(QDir::Files).size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
