// The tags in a few words, as the batch lists them.
#include "core/tags/tags_summary.h"

#include <QTest>

using namespace quillane;

Q_DECLARE_METATYPE(JobTags)

class TestTagsSummary : public QObject {
    Q_OBJECT
private slots:
    void summary_data() {
        QTest::addColumn<JobTags>("tags");
        QTest::addColumn<QString>("summary");
        // QString compares null and empty as equal, so this row accepts either from
        // tags_summary().
        QTest::newRow("none") << JobTags{} << QString();
        // The id stands for season and episode, and the cover's path shrinks to the word "cover".
        // The separating dot is not ASCII, hence fromUtf8().
        QTest::newRow("episode with cover") << JobTags{.media_kind = MediaKind::TvEpisode,
                                                       .title = "The Long Night",
                                                       .season = 1,
                                                       .episode = 3,
                                                       .episode_id = "S01E03",
                                                       .cover_path = "/p.jpg"}
                                            << QString::fromUtf8("S01E03 · The Long Night · cover");
        // Without an episode_id the key is built from the numbers, padded to two digits: 2 and 14
        // give S02E14.
        QTest::newRow("key without an id")
            << JobTags{.season = 2, .episode = 14} << QStringLiteral("S02E14");
        // Only the year of a full date is shown: 2019-05-03 gives (2019).
        QTest::newRow("movie of an air date")
            << JobTags{.media_kind = MediaKind::Movie, .title = "Title", .date = "2019-05-03"}
            << QStringLiteral("Title (2019)");
        // The media kind is left at its default here, and then the date is not shown at all.
        QTest::newRow("home video with a date")
            << JobTags{.title = "Holiday", .date = "2019"} << QStringLiteral("Holiday");
    }
    void summary() {
        QFETCH(JobTags, tags);
        QFETCH(QString, summary);
        QCOMPARE(tags_summary(tags), summary);
    }
};

QTEST_GUILESS_MAIN(TestTagsSummary)
#include "test_tags_summary.moc"
