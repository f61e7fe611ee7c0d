#include "core/mp4box_progress.h"
#include "core/process/ansi_escapes.h"
#include "core/process/line_splitter.h"

#include <QTest>

using namespace quillane;

class TestMp4boxOutput : public QObject {
    Q_OBJECT
private slots:
    void progress_figure_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("figure"); // -1: not a progress line
        QTest::newRow("ISO import") << "Importing ISO File: |=====     | (25/100)" << 25;
        QTest::newRow("raw import") << "Import: |====================| (100/100)" << 100;
        QTest::newRow("writing") << "ISO File Writing: |          | (00/100)" << 0;
        QTest::newRow("colour reset in front") << "\x1b[0mImporting ISO File: |  | (07/100)" << 7;
        QTest::newRow("last parenthesis counts") << "Import: (a) (b) ( 42 /100)" << 42;
        QTest::newRow("no slash") << "Import: done (12" << 12;
        QTest::newRow("sign") << "Import: (-3/100)" << -3;
        QTest::newRow("no number") << "Import: (abc/100)" << -1;
        QTest::newRow("no parenthesis") << "Importing ISO File: |===|" << -1;
        QTest::newRow("no marker") << "IsoMedia import video.mp4 - track ID 1 (50/100)" << -1;
        QTest::newRow("blank padding line") << QString(46, ' ') << -1;
    }
    void progress_figure() {
        QFETCH(QString, line);
        QFETCH(int, figure);
        QCOMPARE(parse_mp4box_progress(line).value_or(-1), figure);
    }

    void worked_progress_example() {
        Mp4boxProgress progress(1, 1);
        const struct {
            int p;
            const char* message;
            double overall;
        } steps[] = {
            {40, "Importing video (40%) - 10.0% overall", 10.0},
            {100, "Importing video (100%) - 25.0% overall", 25.0},
            {4, "Importing audio 1/1 (4%) - 26.0% overall", 26.0},
            {98, "Importing audio 1/1 (98%) - 49.5% overall", 49.5},
            {0, "Importing subtitle 1/1 (0%) - 50.0% overall", 50.0},
            {100, "Importing subtitle 1/1 (100%) - 75.0% overall", 75.0},
            {2, "Writing output file (2%) - 75.5% overall", 75.5},
            {60, "Writing output file (60%) - 90.0% overall", 90.0},
        };
        for (const auto& step : steps) {
            const Mp4boxProgress::Update update = progress.feed(step.p);
            QCOMPARE(update.message, QString::fromLatin1(step.message));
            QCOMPARE(update.overall, step.overall);
        }
    }

    void progress_edges_data() {
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("subtitles");
        QTest::addColumn<QList<int>>("figures");
        QTest::addColumn<QString>("last_message");
        QTest::newRow("100 then 2 moves on")
            << 0 << 0 << QList<int>{100, 2} << "Writing output file (2%) - 51.0% overall";
        QTest::newRow("90 then 3 stays")
            << 0 << 0 << QList<int>{90, 3} << "Importing video (3%) - 1.5% overall";
        QTest::newRow("first line 3 stays in the first stage")
            << 2 << 0 << QList<int>{3} << "Importing video (3%) - 0.8% overall";
        QTest::newRow("95 then 5 moves on")
            << 2 << 0 << QList<int>{95, 5} << "Importing audio 1/2 (5%) - 26.2% overall";
        QTest::newRow("more phases than foreseen") << 0 << 0 << QList<int>{100, 0, 100, 0, 100, 1}
                                                   << "Writing output file (1%) - 100.0% overall";
        QTest::newRow("subtitles after audio") << 1 << 2 << QList<int>{100, 0, 100, 0, 50}
                                               << "Importing subtitle 1/2 (50%) - 50.0% overall";
    }
    void progress_edges() {
        QFETCH(int, audio);
        QFETCH(int, subtitles);
        QFETCH(QList<int>, figures);
        QFETCH(QString, last_message);
        Mp4boxProgress progress(audio, subtitles);
        Mp4boxProgress::Update update{};
        for (int figure : figures)
            update = progress.feed(figure);
        QCOMPARE(update.message, last_message);
        QVERIFY(update.overall <= 100.0);
    }

    void line_splitting_data() {
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("all endings")
            << QByteArrayList{"a\nb\rc\r\nd"} << QByteArrayList{"a", "b", "c", "d"};
        QTest::newRow("CR LF split across reads")
            << QByteArrayList{"a\r", "\nb\r", "", "\n"} << QByteArrayList{"a", "b"};
        QTest::newRow("CR then a new line in the next read")
            << QByteArrayList{"a\r", "b\n"} << QByteArrayList{"a", "b"};
        QTest::newRow("line split across reads")
            << QByteArrayList{"Impo", "rt: (5", "/100)\n"} << QByteArrayList{"Import: (5/100)"};
        QTest::newRow("empty lines kept")
            << QByteArrayList{"\n\r\n\r\r"} << QByteArrayList{"", "", "", ""};
    }
    void line_splitting() {
        QFETCH(QByteArrayList, reads);
        QFETCH(QByteArrayList, lines);
        LineSplitter splitter;
        QByteArrayList got;
        for (const QByteArray& read : reads)
            got += splitter.feed(read);
        got += splitter.finish();
        QCOMPARE(got, lines);
    }

    void ansi_escapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("colours") << "\x1b[31mError importing x\x1b[0m"
                                 << "Error importing x";
        QTest::newRow("several parameters") << "a\x1b[1;33;40mb\x1b[Kc"
                                            << "abc";
        QTest::newRow("title sequence") << "\x1b]0;title\x07text"
                                        << "text";
        QTest::newRow("two-character sequence") << "\x1b"
                                                   "cx"
                                                << "x";
        QTest::newRow("cut off at the end") << "text\x1b[3"
                                            << "text";
        QTest::newRow("none") << QString::fromUtf8("na\xC3\xAFve [31m")
                              << QString::fromUtf8("na\xC3\xAFve [31m");
    }
    void ansi_escapes() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(strip_ansi_escapes(text), plain);
    }
};

QTEST_GUILESS_MAIN(TestMp4boxOutput)
#include "test_mp4box_output.moc"
