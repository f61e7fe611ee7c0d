// What file and folder names tell about a video: episodes (show, key, title) and movies
// (title, year), with release words dropped.
#include "core/tags/name_rules.h"

#include <QTest>

using namespace quillane;

// QTest stores table cells by metatype, so a NameTags column needs this declaration. The macro
// specialises a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(NameTags)

namespace {
// Fields not named here keep their defaults, and names() compares them too: an expected episode
// also says that there is no year and that it is no movie.
NameTags episode(QString show, int season, int episode, QString title, bool from_folder = false) {
    return NameTags{.is_episode = true,
                    .show = std::move(show),
                    .show_from_folder = from_folder,
                    .season = season,
                    .episode = episode,
                    .title = std::move(title)};
}
NameTags movie(QString title, QString year) {
    return NameTags{.is_movie = true, .title = std::move(title), .year = std::move(year)};
}
} // namespace

class TestTagNames : public QObject {
    Q_OBJECT
private slots:
    void names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<NameTags>("expected");
        QTest::newRow("show - key - title") << "/tv/x/Show Name - S01E03 - The Long Night.mp4"
                                            << episode("Show Name", 1, 3, "The Long Night");
        // S02E10 gives season 2, episode 10. Dots turn into spaces on both sides of the key, and
        // the title ends where the release words begin, at 1080p.
        QTest::newRow("dotted release name")
            << "/dl/Show.Name.S02E10.The.Long.Night.1080p.WEB-DL.x264-GRP.mkv"
            << episode("Show Name", 2, 10, "The Long Night");
        // Underscores count as spaces, but the case is kept, so the show is "show name". Only
        // release words follow the key, which leaves the title empty.
        QTest::newRow("release words right after the key")
            << "/dl/show_name_s01e04_720p_HDTV.mp4" << episode("show name", 1, 4, "");
        QTest::newRow("1x02 form, H.264 dropped")
            << "/dl/Show 1x02 Pilot H.264.mp4" << episode("Show", 1, 2, "Pilot");
        // "Season 01" is passed over as a season folder and its parent gives the show; the last
        // argument expects show_from_folder to be set.
        QTest::newRow("no show before the key: the show folder above the season folder")
            << "/tv/The Show/Season 01/S01E03 - Dawn.mp4"
            << episode("The Show", 1, 3, "Dawn", true);
        QTest::newRow("no show before the key, no season folder")
            << "/tv/The Show/s01e03.mp4" << episode("The Show", 1, 3, "", true);
        // After an episode key, 1999 is text like any other: year stays empty.
        QTest::newRow("a title with a year stays a title")
            << "/tv/Show - S01E01 - 1999.mp4" << episode("Show", 1, 1, "1999");
        QTest::newRow("movie (year)") << "/films/Title (2019).mp4" << movie("Title", "2019");
        QTest::newRow("dotted movie") << "/films/The.Movie.Name.2019.1080p.BluRay.x264.mkv"
                                      << movie("The Movie Name", "2019");
        // Both 2049 and 2017 look like years. The last one is taken, and the earlier one stays in
        // the title.
        QTest::newRow("the last year is the year")
            << "/films/Blade Runner 2049 (2017).mp4" << movie("Blade Runner 2049", "2017");
        QTest::newRow("bracketed year without a space")
            << "/films/Name[1999].mp4" << movie("Name", "1999");
        // Taking 2019 as the year would leave a movie without a title.
        QTest::newRow("a year alone is no movie") << "/films/2019.mp4" << NameTags{};
        QTest::newRow("nothing to tell") << "/home/holiday.mp4" << NameTags{};
        // 1920x1080 has the same digits-x-digits shape as 1x02, yet must not become season 1920,
        // episode 1080.
        QTest::newRow("picture size is no key") << "/home/clip 1920x1080.mp4" << NameTags{};
    }
    void names() {
        QFETCH(QString, path);
        QFETCH(NameTags, expected);
        const NameTags tags = tags_from_names(path);
        // The texts are compared one by one first because QCOMPARE prints both values when they
        // differ; the last check covers the flags and numbers as well, but shows no values.
        QCOMPARE(tags.show, expected.show);
        QCOMPARE(tags.title, expected.title);
        QCOMPARE(tags.year, expected.year);
        QVERIFY(tags == expected);
    }

    void season_folders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("season");
        QTest::newRow("Season 01") << "Season 01" << true;
        QTest::newRow("season 1") << "season 1" << true;
        QTest::newRow("Season.2") << "Season.2" << true;
        QTest::newRow("S03") << "S03" << true;
        QTest::newRow("Specials") << "Specials" << true;
        // Beginning with "Season" is not enough; a name that runs on into other words is a show.
        QTest::newRow("show name") << "Seasons of Love" << false;
        QTest::newRow("S") << "S" << false;
    }
    void season_folders() {
        QFETCH(QString, name);
        QFETCH(bool, season);
        QCOMPARE(is_season_folder(name), season);
    }
};

QTEST_GUILESS_MAIN(TestTagNames)
#include "test_tag_names.moc"
