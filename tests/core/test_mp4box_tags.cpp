// The tags file MP4Box reads with -itags: one "name=value" line per tag, values kept whole
// whatever they hold (':', '=', line breaks, non-ASCII), and where -itags goes among the
// arguments.
#include "core/mux/mp4box_arguments.h"
#include "core/mux/mp4box_tags.h"

#include "core/errors.h"

#include <QTest>

using namespace quillane;

// Registers JobTags with Qt's meta-type system, through which QTest stores the cells of a typed
// column and QFETCH reads them back.
Q_DECLARE_METATYPE(JobTags)

class TestMp4boxTags : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the whole expected text, so the order of the lines and the line break after
    // the last one are checked too.
    void tags_text_data() {
        QTest::addColumn<JobTags>("tags");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << JobTags{} << QString();
        // A text of white space alone counts as unset, so the result is the same as for empty
        // tags.
        QTest::newRow("blank texts are left out")
            << JobTags{.title = "  ", .genre = "\n"} << QString();
        // One field need not mean one line: show is written twice, as show and sort_show, while
        // TvEpisode becomes the number 10.
        QTest::newRow("an episode, every field")
            << JobTags{.media_kind = MediaKind::TvEpisode,
                       .title = "The Long Night",
                       .show = "Show",
                       .season = 1,
                       .episode = 3,
                       .episode_id = "S01E03",
                       .date = "2019-05-03",
                       .genre = "Drama",
                       .network = "Net",
                       .short_description = "Short",
                       .long_description = "Long",
                       .cover_path = "/covers/poster.jpg"}
            << "media=10\ntitle=The Long Night\nshow=Show\nsort_show=Show\nseason=1\nepisode=3\n"
               "episode_id=S01E03\ncreated=2019-05-03\ngenre=Drama\nnetwork=Net\nsdesc=Short\n"
               "ldesc=Long\ncover=/covers/poster.jpg\n";
        // Presence decides, not value: a season set to 0 gives a line, while in the first row an
        // unset season gives none.
        QTest::newRow("a movie, season 0 is written")
            << JobTags{.media_kind = MediaKind::Movie, .title = "M", .season = 0}
            << "media=9\ntitle=M\nseason=0\n";
        QTest::newRow("music video") << JobTags{.media_kind = MediaKind::MusicVideo} << "media=6\n";
        // The first '=' on a line ends the name, so the value "=x:" can stand unescaped and gives
        // "show==x:".
        QTest::newRow("':' and '=' stay in the value")
            << JobTags{.title = "Part 1: a=b", .show = "=x:"}
            << "title=Part 1: a=b\nshow==x:\nsort_show==x:\n";
        QTest::newRow("non-ASCII") << JobTags{.title = QString::fromUtf8("Ünïcode 日本 😀")}
                                   << QString::fromUtf8("title=Ünïcode 日本 😀\n");
        // A further line that reads "name=..." would start a tag of its own: it is kept in the
        // value by a leading space. CR LF and CR become LF.
        QTest::newRow("line breaks")
            << JobTags{.long_description = "One\r\ntitle=Two\rThree: 4\n genre=x\nlast"}
            << "ldesc=One\n title=Two\nThree: 4\n genre=x\nlast\n";
    }
    void tags_text() {
        QFETCH(JobTags, tags);
        QFETCH(QString, text);
        QCOMPARE(mp4box_tags_text(tags), text);
    }

    // A description can take an extra leading space, but a path changed that way would name
    // another file, so the call throws instead.
    void cover_path_with_a_line_break_is_refused() {
        QVERIFY_THROWS_EXCEPTION(QuillaneError,
                                 mp4box_tags_text(JobTags{.cover_path = "/a\nb.jpg"}));
    }

    void itags_goes_before_the_output() {
        MuxJob job;
        job.video = VideoState{"/in/v.mp4", nullptr, "", 0};
        // Answers each call with an empty string, so the arguments depend on nothing found on
        // disk.
        const auto no_files = [](const QString&) { return QString(); };
        const QStringList with_tags =
            build_mp4box_arguments(job, "/tmp/mp4bc_1.txt", no_files, "/tmp/mp4bt_1.txt");
        // The first two arguments are skipped, as they are not what is tested here. The rest is
        // compared as a whole list, which fixes each path directly behind its option and the
        // output name at the very end.
        QCOMPARE(with_tags.mid(2),
                 (QStringList{"-chap", "/tmp/mp4bc_1.txt", "-itags", "/tmp/mp4bt_1.txt", "-hdr",
                              "none", "-proglf", "-new", "output.mp4"}));
        // Without a path for the tags file the option itself must be missing too, or MP4Box would
        // take the next argument as its value.
        QVERIFY(!build_mp4box_arguments(job, QString(), no_files).contains("-itags"));
    }
};

QTEST_GUILESS_MAIN(TestMp4boxTags)
#include "test_mp4box_tags.moc"
