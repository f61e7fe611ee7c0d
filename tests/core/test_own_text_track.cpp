// Our own check of the subtitle files MediaInfo reads no track from: GPAC timed text and VobSub.
#include "core/media/media_info.h"
#include "core/media/own_text_track.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
// Ends in a slash, so a file name can be appended directly.
const QString kFormats = QStringLiteral(QUILLANE_TEST_DATA "/formats/");

const QByteArray TTXT_HEADER = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                               "<TextStream version=\"1.1\">\n"
                               "<TextStreamHeader width=\"400\" height=\"60\"/>\n";
const QByteArray IDX_FIRST_LINE = "# VobSub index file, v7 (do not modify this line!)\n";
// One picture entry. A row that appends it twice expects a count of 2.
const QByteArray IDX_PICTURE = "timestamp: 00:00:01:500, filepos: 00000a800\n";
} // namespace

class TestOwnTextTrack : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

    // Gives back the full path, or an empty string if the file cannot be opened. The file is
    // flushed and closed when the function returns, so it can be read at once, and a later row
    // with the same name replaces it.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = _tmp.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }

private slots:
    // QTest runs this slot once before all the others, so the call is made before any file is
    // checked.
    void initTestCase() { ensure_utf8_ctype(); }

    // Rows with a format expect a track and no problem, the others a problem and no track.
    // Problems are compared in full, so any change to their wording has to be made here as well.
    void checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format"); // of the track found; empty: none
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("problem");
        const QByteArray sample = "<TextSample sampleTime=\"00:00:01.000\">Hi</TextSample>\n";
        const QByteArray end = "</TextStream>\n";
        // The second sample has no text but still counts, hence 2. Its time is written as plain
        // seconds, and that form is accepted like the clock form.
        QTest::newRow("timed text") << "a.ttxt"
                                    << TTXT_HEADER + sample +
                                           "<TextSample sampleTime=\"2.5\"></TextSample>\n" + end
                                    << "Timed Text"
                                    << "2"
                                    << "";
        // The suffix is matched without regard to letter case.
        QTest::newRow("suffix in capitals") << "a.TTXT" << TTXT_HEADER + sample + end
                                            << "Timed Text"
                                            << "1"
                                            << "";
        const QString not_ttxt = QStringLiteral("It is not a GPAC timed-text document: ");
        // The brackets give the line and the XML parser's own reason, so this row depends on how
        // the parser words its errors.
        QTest::newRow("plain text") << "a.ttxt" << QByteArray("hello\n") << "" << ""
                                    << not_ttxt + "it is not XML (line 1: Start tag expected.).";
        // Well-formed XML is not enough: the name of the root element decides.
        QTest::newRow("TTML") << "a.ttxt"
                              << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"/>") << ""
                              << "" << not_ttxt + "its root element is <tt>, not <TextStream>.";
        QTest::newRow("no header")
            << "a.ttxt" << QByteArray("<TextStream>\n") + sample + end << "" << ""
            << not_ttxt + "it has no <TextStreamHeader>.";
        QTest::newRow("no sample") << "a.ttxt" << TTXT_HEADER + end << "" << ""
                                   << not_ttxt + "it holds no <TextSample>.";
        QTest::newRow("a sample without a time")
            << "a.ttxt" << TTXT_HEADER + "<TextSample sampleTime=\"soon\">x</TextSample>\n" + end
            << "" << ""
            << not_ttxt + "its TextSample on line 4 has no time that reads as one "
                          "(sampleTime=\"soon\").";
        QTest::newRow("broken off") << "a.ttxt" << TTXT_HEADER + sample << "" << ""
                                    << not_ttxt + "its XML breaks off (line 5: Premature end of "
                                                  "document.).";

        // This row can pass only because checks() puts a b.sub beside the index.
        QTest::newRow("VobSub") << "b.idx"
                                << IDX_FIRST_LINE + "id: en, index: 0\n" + IDX_PICTURE +
                                       IDX_PICTURE
                                << "VobSub"
                                << "2"
                                << "";
        const QString not_idx = QStringLiteral("It is not a VobSub index: ");
        // The picture line is valid, which shows that the first line is enough to refuse a file.
        QTest::newRow("another index") << "b.idx" << QByteArray("[index]\n") + IDX_PICTURE << ""
                                       << ""
                                       << not_idx +
                                              "its first line is not \"# VobSub index file, v7 "
                                              "...\".";
        QTest::newRow("no picture") << "b.idx" << IDX_FIRST_LINE + "id: en, index: 0\n" << ""
                                    << "" << not_idx + "it lists no picture (no \"timestamp: "
                                                       "..., filepos: ...\" line).";
        // Named c because checks() writes only b.sub. Under the name b the pictures would be found
        // and the row would test nothing.
        QTest::newRow("pictures missing") << "c.idx" << IDX_FIRST_LINE + IDX_PICTURE << "" << ""
                                          << not_idx + "its pictures, c.sub, are not beside it.";
    }
    void checks() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, elements);
        QFETCH(QString, problem);
        const QString path = write(name, content);
        // The picture file for the rows named b.idx, written before the check looks for it. For
        // the other rows it has no effect.
        QVERIFY(!write(QStringLiteral("b.sub"), QByteArray(2048, '\0')).isEmpty());
        // Must hold for refused files as well, or they would be passed on to MediaInfo and their
        // problem would not be shown.
        QVERIFY(has_own_text_check(path));
        const OwnTextTrack checked = read_own_text_track(path);
        QCOMPARE(checked.problem, problem);
        // Both functions have to report the same reason, whichever one a caller asks.
        QCOMPARE(own_text_track_problem(path), problem);
        QCOMPARE(checked.track.has_value(), !format.isEmpty());
        // A refused file ends here, as there is no track to look into.
        if (!checked.track)
            return;
        QCOMPARE(checked.track->track_type(), QStringLiteral("Text"));
        QCOMPARE(checked.track->get(QStringLiteral("format")), format);
        QCOMPARE(checked.track->get(QStringLiteral("count_of_elements")), elements);
    }

    // MP4Box opens the index's name with ".sub" in lower case, nothing else: a picture file
    // whose letter case differs is refused with the reason where the file system minds case.
    void vobsub_pictures_are_found_as_mp4box_finds_them_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("problem"); // empty: a track
        // %1 is the file that is there and %2 the name MP4Box opens. %2 stands twice, and the
        // two-argument arg() used below fills all the places in one pass.
        const QString rename = QStringLiteral(
            "MP4Box cannot open its pictures: they are in %1, and MP4Box reads only %2 (the "
            "letter case differs). Rename the file to %2.");
        QTest::newRow("lower case") << "X.idx" << QStringList{"X.sub"} << "";
        // The new suffix is lower case whatever case the index has, so X.IDX leads to X.sub, not
        // X.SUB.
        QTest::newRow("index in capitals") << "X.IDX" << QStringList{"X.sub"} << "";
        // Only the part after the last dot is replaced: "X.forced.de.Idx" becomes
        // "X.forced.de.sub".
        QTest::newRow("dots in the name")
            << "X.forced.de.Idx" << QStringList{"X.forced.de.sub"} << "";
        // Once the exact name exists, a second file that differs only in case is no reason to
        // complain.
        QTest::newRow("both cases") << "X.idx" << QStringList{"X.SUB", "X.sub"} << "";
        QTest::newRow("pictures in capitals")
            << "X.idx" << QStringList{"X.SUB"} << rename.arg("X.SUB", "X.sub");
        QTest::newRow("both in capitals")
            << "X.IDX" << QStringList{"X.SUB"} << rename.arg("X.SUB", "X.sub");
        QTest::newRow("mixed case")
            << "X.idx" << QStringList{"X.Sub"} << rename.arg("X.Sub", "X.sub");
        // Case matters in the whole name, not only in the suffix: Movie.idx needs Movie.sub.
        QTest::newRow("the name's case differs")
            << "Movie.idx" << QStringList{"movie.sub"} << rename.arg("movie.sub", "Movie.sub");
        // Y.sub is not X.sub in another case, so there is nothing to rename and the plain message
        // about missing pictures is expected.
        QTest::newRow("another name") << "X.idx" << QStringList{"Y.sub"}
                                      << "It is not a VobSub index: its pictures, X.sub, are not "
                                         "beside it.";
    }
    void vobsub_pictures_are_found_as_mp4box_finds_them() {
        QFETCH(QString, index);
        QFETCH(QStringList, pictures);
        QFETCH(QString, problem);
        // A new folder for each row, so that pictures from an earlier row cannot be found by a
        // later one.
        QTemporaryDir dir;
        const auto write_in = [&dir](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            // True only if every byte was accepted; a short write would otherwise look like a
            // fault in the reader.
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        // If a file written in lower case is also found under capitals, the file system ignores
        // case. The rows that expect a rename could not hold there, so the test is skipped.
        QVERIFY(write_in(QStringLiteral("probe.sub"), "x"));
        if (QFile::exists(dir.filePath(QStringLiteral("PROBE.SUB"))))
            QSKIP("This file system ignores letter case, as MP4Box's file opening then does");
        QVERIFY(write_in(index, IDX_FIRST_LINE + IDX_PICTURE));
        for (const QString& name : pictures)
            QVERIFY(write_in(name, QByteArray(2048, '\0')));
        const OwnTextTrack checked = read_own_text_track(dir.filePath(index));
        QCOMPARE(checked.problem, problem);
        QCOMPARE(checked.track.has_value(), problem.isEmpty());
    }

    void other_files_are_left_to_mediainfo() {
        // A .sub file belongs to an index but is not one itself, so it gets no check of its own.
        for (const char* name : {"subs_utf8.srt", "subs_text.mp4", "audio.ac3", "x.sub"})
            QVERIFY2(!has_own_text_check(kFormats + name), name);
        // An empty answer therefore has two meanings, no problem found or no check for this kind
        // of file; has_own_text_check() tells them apart.
        QCOMPARE(own_text_track_problem(kFormats + "subs_utf8.srt"), QString());
    }

    // The report the pages read holds our track in place of MediaInfo's verdict.
    void report_of_the_test_files() {
        for (const auto& [name, format] : {std::pair{"subs.ttxt", "Timed Text"},
                                           std::pair{"subs_vobsub.idx", "VobSub"}}) {
            const MediaInfoReport report = get_media_info(kFormats + name).report;
            // Exactly one, so our track is not listed beside a second one for the same file.
            QCOMPARE(report.text_tracks.size(), size_t(1));
            // get() gives an optional, and QCOMPARE wants the same type on both sides.
            QCOMPARE(report.text_tracks[0].get(QStringLiteral("format")),
                     std::optional<QString>(QLatin1String(format)));
        }
        // MediaInfo reads a TTML document as a text track; MP4Box would drop it as TTXT.
        const QString ttml = write(QStringLiteral("ttml.ttxt"),
                                   "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/"
                                   "ttml\"><body><div><p begin=\"00:00:01.000\" "
                                   "end=\"00:00:02.000\">Hi</p></div></body></tt>\n");
        // Our refusal has to remove the track MediaInfo found, not merely add none.
        QVERIFY(get_media_info(ttml).report.text_tracks.empty());
    }
};

QTEST_GUILESS_MAIN(TestOwnTextTrack)
#include "test_own_text_track.moc"
