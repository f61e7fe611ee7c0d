// A second start of the program reaches the running window and ends: with files it hands them
// over, without (the launcher clicked twice) it asks the window to come forward.
#include "support/run_logs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSecondStart : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QProcess _running;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The socket's name comes from the settings folder, runtime/ in the working folder: a
        // window the developer has open is not reached.
        return env;
    }

    QByteArray running_log() const { return run_logs(_dir.filePath("runtime/logs")); }

private slots:
    void initTestCase() {
        QFile subs(_dir.filePath("subs.srt"));
        QVERIFY(subs.open(QIODevice::WriteOnly));
        subs.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
        _running.setWorkingDirectory(_dir.path());
        _running.setProcessEnvironment(environment());
        _running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _running.start(QUILLANE_EXE, {});
        QVERIFY(_running.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(running_log().contains("Listening for other starts"), 30000);
    }

    void cleanupTestCase() {
        _running.kill();
        _running.waitForFinished();
    }

    void second_start_reaches_the_running_window_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("running_logs");
        QTest::newRow("without files") << QStringList{} << "Came forward for a second start";
        const QString file = _dir.filePath("subs.srt");
        QTest::newRow("with a file")
            << QStringList{file} << QStringLiteral("Opening %1 from outside").arg(file);
    }

    void second_start_reaches_the_running_window() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, running_logs);
        QProcess second;
        second.setWorkingDirectory(_dir.path());
        second.setProcessEnvironment(environment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QUILLANE_EXE, arguments);
        // A second window would stay open.
        const bool ended = second.waitForFinished(15000);
        if (!ended)
            second.kill();
        QVERIFY(ended);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(running_log().contains(running_logs.toUtf8()), 5000);
        QCOMPARE(_running.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "test_second_start.moc"
