/*
 * Checks the steps from MP4Box's raw output to a progress message, each on its own: bytes are cut
 * into lines, escape sequences are taken out, a line is read as a figure, and figures become a
 * message with an overall percentage. Mp4boxProgress keeps state from line to line, so its tests
 * feed one object a sequence in order and look at the updates it returns. LineSplitter likewise
 * keeps state between reads and needs a closing finish(). The figure parser and the escape
 * stripper work on one string at a time.
 */
#include "core/mux/mp4box_progress.h"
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
        QTest::addColumn<bool>("writing");
        QTest::newRow("ISO import") << "Importing ISO File: |=====     | (25/100)" << 25 << false;
        QTest::newRow("raw import") << "Import: |====================| (100/100)" << 100 << false;
        QTest::newRow("writing") << "ISO File Writing: |          | (00/100)" << 0 << true;
        QTest::newRow("colour reset in front")
            << "\x1b[0mImporting ISO File: |  | (07/100)" << 7 << false;
        // Spaces around the number are allowed, and "(a)" and "(b)" do no harm because the last
        // opening parenthesis is the one read.
        QTest::newRow("last parenthesis counts") << "Import: (a) (b) ( 42 /100)" << 42 << false;
        // Without a slash the number runs to the end of the line.
        QTest::newRow("no slash") << "Import: done (12" << 12 << false;
        // The sign is read with the number and nothing is clamped at this step, so -3 is a figure,
        // while -1 in the rows below stands for no result.
        QTest::newRow("sign") << "Import: (-3/100)" << -3 << false;
        QTest::newRow("no number") << "Import: (abc/100)" << -1 << false;
        QTest::newRow("no parenthesis") << "Importing ISO File: |===|" << -1 << false;
        // The figure is well formed, but the text in front is not a progress marker, so the line
        // is turned down.
        QTest::newRow("no marker")
            << "IsoMedia import video.mp4 - track ID 1 (50/100)" << -1 << false;
        QTest::newRow("blank padding line") << QString(46, ' ') << -1 << false;
    }
    void progress_figure() {
        QFETCH(QString, line);
        QFETCH(int, figure);
        QFETCH(bool, writing);
        const std::optional<Mp4boxProgressLine> parsed = parse_mp4box_progress(line);
        QCOMPARE(parsed ? parsed->figure : -1, figure);
        // For a line turned down, the "writing" column is a mere filler with nothing to compare it
        // to.
        if (parsed)
            QCOMPARE(parsed->writing, writing);
    }

    // Figures alone, as a fast MP4Box prints them with nothing in between.
    void worked_progress_example() {
        // Video, one audio track, one subtitle and the writing make four stages of 25 points. 4%
        // of the audio is 25 + 1 = 26.0, and 60% of the writing is 75 + 15 = 90.0. The import
        // lines do not name their track, so the fall from 100 to 4, or from 98 to 0, is what moves
        // on to the next one.
        Mp4boxProgress progress(1, 1);
        const struct {
            const char* line;
            const char* message;
            double overall;
        } steps[] = {
            {"Import: (40/100)", "Importing video (40%) - 10.0% overall", 10.0},
            {"Import: (100/100)", "Importing video (100%) - 25.0% overall", 25.0},
            {"Import: (4/100)", "Importing audio 1/1 (4%) - 26.0% overall", 26.0},
            {"Import: (98/100)", "Importing audio 1/1 (98%) - 49.5% overall", 49.5},
            {"Import: (0/100)", "Importing subtitle 1/1 (0%) - 50.0% overall", 50.0},
            {"Import: (100/100)", "Importing subtitle 1/1 (100%) - 75.0% overall", 75.0},
            {"ISO File Writing: (2/100)", "Writing output file (2%) - 75.5% overall", 75.5},
            {"ISO File Writing: (60/100)", "Writing output file (60%) - 90.0% overall", 90.0},
        };
        for (const auto& step : steps) {
            const std::optional<Mp4boxProgress::Update> update =
                progress.feed(QString::fromLatin1(step.line));
            // QVERIFY leaves the test when there is no update, which the next two lines read
            // through.
            QVERIFY(update);
            QCOMPARE(update->message, QString::fromLatin1(step.message));
            QCOMPARE(update->overall, step.overall);
        }
    }

    // Lines as MP4Box prints them: "I:N" an import figure, "W:N" a writing figure, "-" a note
    // of its own (the track it starts on, a warning), "" a blank padding line.
    void progress_edges_data() {
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("subtitles");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("last_message");
        // Three stages here: one finished and 2% of the next is 1.02 / 3, or 34.0%.
        QTest::newRow("100 then 2 moves on")
            << 1 << 0 << QStringList{"I:100", "I:2"} << "Importing audio 1/1 (2%) - 34.0% overall";
        // A fall from 90 does not count as a new import. The message follows the figure down to
        // 3%, but overall holds at 45.0, half of 90, and does not drop to 1.5.
        QTest::newRow("90 then 3 stays")
            << 0 << 0 << QStringList{"I:90", "I:3"} << "Importing video (3%) - 45.0% overall";
        QTest::newRow("first line 3 stays in the first stage")
            << 2 << 0 << QStringList{"-", "I:3"} << "Importing video (3%) - 0.8% overall";
        // From 95 the fall does count: 25 + 5% of 25 is 26.25, shown as 26.2.
        QTest::newRow("95 then 5 moves on")
            << 2 << 0 << QStringList{"I:95", "I:5"} << "Importing audio 1/2 (5%) - 26.2% overall";
        // Here a note stands between 93 and 0, and the audio begins, at one third of the whole.
        QTest::newRow("stop at 93, next starts at 0 after a note")
            << 1 << 0 << QStringList{"I:6", "I:93", "-", "I:0"}
            << "Importing audio 1/1 (0%) - 33.3% overall";
        // The 100 after the second note already belongs to the subtitle and takes overall to 75.0.
        // Had it counted for the audio, the 70 would have opened the subtitle stage at 50 + 17.5 =
        // 67.5. Overall then stays at 75.0 while the message shows 70%.
        QTest::newRow("stop at 99, next prints an early 100 then 70")
            << 1 << 1 << QStringList{"I:100", "-", "I:0", "I:99", "-", "I:100", "", "I:70"}
            << "Importing subtitle 1/1 (70%) - 75.0% overall";
        // A note does not move on by itself: 41 is no fall from 40, so this is still the video, at
        // 41 / 3 = 13.7.
        QTest::newRow("a note inside an import changes nothing")
            << 1 << 0 << QStringList{"I:40", "-", "I:41"}
            << "Importing video (41%) - 13.7% overall";
        // Writing is the last of five stages and starts at 80, although the audio and subtitle
        // imports never showed up.
        QTest::newRow("writing starts at its first line")
            << 2 << 1 << QStringList{"I:50", "W:0"} << "Writing output file (0%) - 80.0% overall";
        // With no audio or subtitles there are two stages, and the video is the last import.
        // Further falls cannot move on from it, so overall waits at 50.0 for the writing.
        QTest::newRow("more imports than foreseen wait in the last one")
            << 0 << 0 << QStringList{"I:100", "I:0", "I:100", "I:1"}
            << "Importing video (1%) - 50.0% overall";
        QTest::newRow("more imports, then writing")
            << 0 << 0 << QStringList{"I:100", "I:0", "W:100"}
            << "Writing output file (100%) - 100.0% overall";
    }
    void progress_edges() {
        QFETCH(int, audio);
        QFETCH(int, subtitles);
        QFETCH(QStringList, lines);
        QFETCH(QString, last_message);
        Mp4boxProgress progress(audio, subtitles);
        std::optional<Mp4boxProgress::Update> last;
        for (const QString& line : lines) {
            QString text = line;
            if (line.startsWith("I:"))
                text = "Import: |     | (" + line.mid(2) + "/100)";
            else if (line.startsWith("W:"))
                text = "ISO File Writing: |     | (" + line.mid(2) + "/100)";
            else if (line == "-")
                text = "Track Importing AAC - SampleRate 48000";
            // Notes and blank lines are fed as well, because a note can affect how the next figure
            // is taken. Where no update comes back, `last` keeps the one before. Overall may stand
            // still but must not fall, even when the figure does.
            if (const auto update = progress.feed(text)) {
                QVERIFY(!last || update->overall >= last->overall);
                last = update;
            }
        }
        // Guards the access below in case no line gave an update.
        QVERIFY(last);
        QCOMPARE(last->message, last_message);
    }

    void line_splitting_data() {
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QByteArrayList>("lines");
        // "d" has no line ending, so it comes from finish() and not from feed().
        QTest::newRow("all endings")
            << QByteArrayList{"a\nb\rc\r\nd"} << QByteArrayList{"a", "b", "c", "d"};
        // An LF that opens a read belongs to the CR that ended the read before, and must not add
        // an empty line. The empty read between the second CR and its LF must not make the
        // splitter forget that CR.
        QTest::newRow("CR LF split across reads")
            << QByteArrayList{"a\r", "\nb\r", "", "\n"} << QByteArrayList{"a", "b"};
        QTest::newRow("CR then a new line in the next read")
            << QByteArrayList{"a\r", "b\n"} << QByteArrayList{"a", "b"};
        QTest::newRow("line split across reads")
            << QByteArrayList{"Impo", "rt: (5", "/100)\n"} << QByteArrayList{"Import: (5/100)"};
        // Read as LF, CR LF, CR and CR: four endings, four empty lines, and nothing more from
        // finish().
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
        // Sequences that end in K go as well, not just the colours that end in m.
        QTest::newRow("several parameters") << "a\x1b[1;33;40mb\x1b[Kc"
                                            << "abc";
        QTest::newRow("title sequence") << "\x1b]0;title\x07text"
                                        << "text";
        // Split into two literals because a hex escape takes in every hex digit after it: written
        // as one, the c would become part of the character's number.
        QTest::newRow("two-character sequence") << "\x1b"
                                                   "cx"
                                                << "x";
        // An unfinished sequence is dropped up to the end of the text, not left in as "[3".
        QTest::newRow("cut off at the end") << "text\x1b[3"
                                            << "text";
        // Without the escape character in front, "[31m" is ordinary text and stays.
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
