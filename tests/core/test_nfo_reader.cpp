// The .nfo reader: what it takes from good and partial files, and the reason it gives for files
// it will not read (malformed, too large, entity tricks), without crashing or hanging.
#include "core/tags/nfo_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

// Lets the optional be a column type of its own: a row holds either the tags expected or an empty
// optional for a file that must be refused.
Q_DECLARE_METATYPE(std::optional<NfoTags>)

class TestNfoReader : public QObject {
    Q_OBJECT
private slots:
    void reads_nfo_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<std::optional<NfoTags>>("expected");
        QTest::addColumn<QString>("problem"); // part of the problem text

        // The episode text "03" is read as the number 3, and the line break inside the plot is
        // kept.
        QTest::newRow("episode")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<episodedetails><title>The Long Night</title>"
                          "<showtitle>Show Name</showtitle><season>1</season>"
                          "<episode>03</episode><plot>They wait.\nThen: dawn.</plot>"
                          "<aired>2019-05-03</aired><genre>Drama</genre></episodedetails>")
            << std::optional(NfoTags{.kind = NfoKind::Episode,
                                     .title = "The Long Night",
                                     .show_title = "Show Name",
                                     .season = 1,
                                     .episode = 3,
                                     .plot = "They wait.\nThen: dawn.",
                                     .aired = "2019-05-03",
                                     .genre = "Drama"})
            << QString();
        // With repeated elements the first one wins, so Drama is dropped. The entity &amp; is
        // decoded to '&', and the year is the "2019" at the front of the premiered date.
        QTest::newRow("movie, first genre, year from premiered")
            << QByteArray("<movie><title>Fish &amp; Chips</title><genre>Comedy</genre>"
                          "<genre>Drama</genre><premiered>2019-11-02</premiered>"
                          "<plot>A plot.</plot></movie>")
            << std::optional(NfoTags{.kind = NfoKind::Movie,
                                     .title = "Fish & Chips",
                                     .plot = "A plot.",
                                     .year = "2019",
                                     .genre = "Comedy"})
            << QString();
        // A repeated studio follows the same rule as genre: the first one is taken.
        QTest::newRow("show") << QByteArray(
                                     "<tvshow><title>Show Name</title><genre>Drama</genre>"
                                     "<studio>Network One</studio><studio>Two</studio></tvshow>")
                              << std::optional(NfoTags{.kind = NfoKind::Show,
                                                       .title = "Show Name",
                                                       .genre = "Drama",
                                                       .studio = "Network One"})
                              << QString();
        // Only direct children of the root count, otherwise the actor's title "Not it" would be
        // taken as the episode's. The seasons "x" and the episode "-1" leave their fields unset
        // and do not spoil the rest. The three bytes in front are a UTF-8 byte order mark.
        QTest::newRow("partial, nested and unknown elements skipped, bad numbers left out")
            << QByteArray("\xEF\xBB\xBF<episodedetails><actor><name>Bob</name><title>Not "
                          "it</title></actor><title>Ünïcode 日本</title><season>x</season>"
                          "<episode>-1</episode><ratings><rating>8</rating></ratings>"
                          "</episodedetails>")
            << std::optional(NfoTags{.kind = NfoKind::Episode, .title = "Ünïcode 日本"})
            << QString();
        // Two roots make the file as a whole malformed XML, so the reader has to stop once the
        // first root element is closed instead of reading on to the end.
        QTest::newRow("two episodes in one file: the first")
            << QByteArray("<episodedetails><title>One</title></episodedetails>\n"
                          "<episodedetails><title>Two</title></episodedetails>")
            << std::optional(NfoTags{.kind = NfoKind::Episode, .title = "One"}) << QString();
        // The same rule covers plain text after the root: it would be an XML error if the reader
        // went that far.
        QTest::newRow("a link line after the XML")
            << QByteArray("<movie><title>M</title></movie>\nhttps://example.org/movie/1\n")
            << std::optional(NfoTags{.kind = NfoKind::Movie, .title = "M"}) << QString();

        // Shared by the rows below, in which no tags may come back and the problem must contain
        // the given words.
        const std::optional<NfoTags> none;
        QTest::newRow("unclosed") << QByteArray("<episodedetails><title>A</episodedetails>") << none
                                  << "not well-formed";
        QTest::newRow("cut short")
            << QByteArray("<movie><title>A</title>") << none << "not well-formed";
        QTest::newRow("no XML") << QByteArray("https://example.org/show/1") << none
                                << "not well-formed";
        QTest::newRow("empty") << QByteArray() << none << "not well-formed";
        // A comment and a processing instruction may stand before a root element, but with no root
        // following them the document is incomplete.
        QTest::newRow("a comment only")
            << QByteArray("<!-- x --><?pi?>") << none << "not well-formed";
        // The title could be read, yet the root's name decides, and the reason quotes it.
        QTest::newRow("other root")
            << QByteArray("<html><title>A</title></html>") << none << "root element <html>";
        // The expected reason is the document type declaration itself, not the entity it declares
        // or what that points to.
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<episodedetails><title>&x;</title></episodedetails>")
            << none << "document type";
        // Builds nested entities: a is "lol", and each of the nine from b to j is ten times the
        // one before. Expanding &j; in full would give 10^9 copies, about 3 GB of text, from a
        // file of well under a kilobyte or so.
        QByteArray laughs = "<!DOCTYPE l [<!ENTITY a \"lol\">";
        for (char c = 'b'; c <= 'j'; ++c) {
            // The entity one letter back: for 'b' this is "&a;", which the next line repeats ten
            // times.
            const QByteArray previous = QByteArray("&") + char(c - 1) + ";";
            laughs += "<!ENTITY " + QByteArray(1, c) + " \"" + previous.repeated(10) + "\">";
        }
        laughs += "]><movie><title>&j;</title></movie>";
        QTest::newRow("entity expansion") << laughs << none << "document type";
        // There is no document type here, and XML knows just five entity names without one, so
        // this fails as malformed.
        QTest::newRow("undeclared entity")
            << QByteArray("<movie><title>&nope;</title></movie>") << none << "not well-formed";
        QByteArray huge = "<movie><title>";
        // The filler alone reaches the limit, and the 30 bytes of markup around it push the file
        // over. The XML is otherwise well-formed, which leaves the size as the one reason to
        // refuse it.
        huge += QByteArray(NFO_MAX_BYTES, 'a');
        huge += "</title></movie>";
        QTest::newRow("over 1 MiB") << huge << none << "larger than 1 MiB";
        // A reader that calls itself for each level could run out of stack at 20000 levels. The
        // title comes after the nested part, so it is found only if skipping ends at exactly the
        // right depth.
        QTest::newRow("deep nesting")
            << QByteArray("<movie>") + QByteArray("<a>").repeated(20000) +
                   QByteArray("</a>").repeated(20000) + QByteArray("<title>T</title></movie>")
            << std::optional(NfoTags{.kind = NfoKind::Movie, .title = "T"}) << QString();
    }
    void reads_nfo() {
        QFETCH(QByteArray, xml);
        QFETCH(std::optional<NfoTags>, expected);
        QFETCH(QString, problem);
        const NfoReading reading = read_nfo(xml);
        // A failed QCOMPARE returns from the function, so the code below can look into
        // reading.tags without meeting an empty optional.
        QCOMPARE(reading.tags.has_value(), expected.has_value());
        if (expected) {
            // Redundant with the next check, but QCOMPARE prints both titles on failure, while
            // QVERIFY only says that the structs differ.
            QCOMPARE(reading.tags->title, expected->title);
            QVERIFY(*reading.tags == *expected);
            QVERIFY(reading.problem.isEmpty());
        } else {
            // Prints the reason actually given, since a bare failed check would not show it.
            QVERIFY2(reading.problem.contains(problem), qPrintable(reading.problem));
        }
    }

    void reads_files_and_says_why_not() {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.nfo");
        const QString huge = dir.filePath("huge.nfo");
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<movie><title>Good</title></movie>");
        file.close();
        QFile big(huge);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Enlarging the file fills it with zero bytes, one more than the limit. Those are not XML
        // either, so the reason expected below shows that size is judged before content.
        QVERIFY(big.resize(NFO_MAX_BYTES + 1));
        big.close();

        QCOMPARE(read_nfo_file(good).tags->title, QStringLiteral("Good"));
        // The whole text is compared here, while the table above looks only for a part of it.
        QCOMPARE(read_nfo_file(huge).problem, QStringLiteral("larger than 1 MiB"));
        QCOMPARE(read_nfo_file(dir.filePath("missing.nfo")).problem, QStringLiteral("not found"));
    }
};

QTEST_GUILESS_MAIN(TestNfoReader)
#include "test_nfo_reader.moc"
