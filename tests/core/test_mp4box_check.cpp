// Telling MP4Box from a missing program and from any other program, by what `-version` prints.
#include "core/process/mp4box_check.h"
#include "support/fake_scenario.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);
using Verdict = Mp4boxCheck::Verdict;
} // namespace

// Most rows run FAKE_MP4BOX, and the scenario text tells it what to print and whether to hang.
// _tmp lives as long as the test object, so the directory is the same one for all rows.
class TestMp4boxCheck : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

    void use_scenario(const QByteArray& scenario) { use_fake_scenario(_tmp.path(), scenario); }

private slots:
    void verdicts_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("said"); // the start of the version line, or of the reason
        const QByteArray version =
            "transcript=" + QFile::encodeName(kData + "/mp4box/version.txt");
        QTest::newRow("MP4Box") << FAKE_MP4BOX << version << Verdict::MP4BOX
                                << "MP4Box - GPAC version 26.08-DEV-rev27-gd34570e3d-master";
        QTest::newRow("nothing set") << "" << QByteArray() << Verdict::NOT_FOUND
                                     << "No MP4Box program is set.";
        // Nothing here creates this path. For a path the reason speaks of a file, for the bare
        // name in the next row of the PATH.
        QTest::newRow("no such file")
            << _tmp.filePath("bin/MP4Box") << QByteArray() << Verdict::NOT_FOUND
            << QStringLiteral("There is no file at \"%1\".").arg(_tmp.filePath("bin/MP4Box"));
        QTest::newRow("bare name not on the PATH")
            << "quillane-no-such-mp4box" << QByteArray() << Verdict::NOT_FOUND
            << "No program named \"quillane-no-such-mp4box\" is on the PATH.";
        // The file exists but is plain text. NOT_FOUND thus covers what cannot be started, and
        // NOT_MP4BOX what ran and gave the wrong answer.
        QTest::newRow("a file that is no program")
            << kData + "/media/chapters.txt" << QByteArray() << Verdict::NOT_FOUND
            << QStringLiteral("\"%1\" is not a program that can be run.")
                   .arg(kData + "/media/chapters.txt");
        QTest::newRow("a program that prints nothing")
            << FAKE_MP4BOX << QByteArray() << Verdict::NOT_MP4BOX
            << QStringLiteral("\"%1\" printed nothing for -version").arg(FAKE_MP4BOX);
        // An answer without the version line, here an unknown-option error.
        QTest::newRow("another program")
            << FAKE_MP4BOX
            << "transcript=" + QFile::encodeName(kData + "/mp4box/bad_option.txt")
            << Verdict::NOT_MP4BOX
            << QStringLiteral("\"%1\" is not MP4Box: for -version it printed \"").arg(FAKE_MP4BOX);
        // Read up to the first line, then stopped: not waited for to the end.
        QTest::newRow("a program that prints without end")
            << FAKE_MP4BOX << QByteArray("progress_lines=100000000\nhang=1") << Verdict::NOT_MP4BOX
            << QStringLiteral("\"%1\" is not MP4Box: for -version it printed \"").arg(FAKE_MP4BOX);
    }
    void verdicts() {
        QFETCH(QString, program);
        QFETCH(QByteArray, scenario);
        QFETCH(Verdict, verdict);
        QFETCH(QString, said);
        // Set for every row, even with an empty text, so that no row relies on the scenario of the
        // one before.
        use_scenario(scenario);
        QElapsedTimer clock;
        clock.start();
        const Mp4boxCheck check = check_mp4box(program);
        // The row that prints without end also hangs, so waiting for its exit would use up the
        // time limit.
        QVERIFY2(clock.elapsed() < 4000, "waited for the time limit");
        QCOMPARE(check.verdict, verdict);
        QCOMPARE(check.is_mp4box(), verdict == Verdict::MP4BOX);
        // Just the beginning is compared, since a reason may go on with the output it quotes. A
        // failure prints both strings, as either may hold the text.
        QVERIFY2((check.is_mp4box() ? check.version : check.reason).startsWith(said),
                 qPrintable(check.version + check.reason));
        // The two texts exclude each other: a version comes without a reason, and a reason without
        // a version.
        QVERIFY(check.is_mp4box() ? check.reason.isEmpty() : check.version.isEmpty());
    }

    void a_program_that_never_answers_is_stopped_at_the_limit() {
        use_scenario("hang=1");
        // The second argument is a limit of 300 ms, which keeps the test short. The program did
        // start, so the verdict is NOT_MP4BOX and not NOT_FOUND, with the same reason as for one
        // that ends without output.
        const Mp4boxCheck check = check_mp4box(FAKE_MP4BOX, 300);
        QCOMPARE(check.verdict, Verdict::NOT_MP4BOX);
        QVERIFY2(check.reason.contains(QStringLiteral("printed nothing")), qPrintable(check.reason));
    }

    // The path of a program comes back unchanged. A file that cannot be run, an unknown name and a
    // blank name all give an empty string.
    void find_program_resolves_paths_and_names() {
        QCOMPARE(find_program(FAKE_MP4BOX), QStringLiteral(FAKE_MP4BOX));
        QCOMPARE(find_program(kData + "/media/chapters.txt"), QString());
        QCOMPARE(find_program(QStringLiteral("quillane-no-such-mp4box")), QString());
        QCOMPARE(find_program(QStringLiteral("  ")), QString());
#if defined(Q_OS_UNIX)
        // The directory of sh differs between systems, so the end of the path is enough.
        QVERIFY(find_program(QStringLiteral("sh")).endsWith(QStringLiteral("/sh")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestMp4boxCheck)
#include "test_mp4box_check.moc"
