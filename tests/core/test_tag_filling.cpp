// A video's tags filled from its sources: the video's own tags, its .nfo, the show's
// tvshow.nfo, the names and the artwork, an earlier source winning, each value with its source.
#include "core/tags/own_tags.h"
#include "core/tags/tag_filling.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
// The folder comes from a compile-time definition and is joined to "/tags" as adjacent literals.
const QString kTags = QStringLiteral(QUILLANE_TEST_DATA "/tags");

// A General track as MediaInfo reports an MP4 that MP4Box tagged.
MediaInfoReport tagged_report() {
    MediaInfoReport report;
    MediaInfoTrack general(QStringLiteral("General"));
    // Each value here differs from what file names and .nfo files give in the tests below, so a
    // result shows which source it came from.
    general.add_rendering("title", "Own Title");
    general.add_rendering("collection", "Own Show");
    general.add_rendering("season", "4");
    general.add_rendering("part", "7");
    general.add_rendering("contenttype", "TV Show");
    general.add_rendering("genre", "Own Genre");
    general.add_rendering("recorded_date", "2020-01-02");
    general.add_rendering("part_id", "S04E07");
    general.add_rendering("tvnetworkname", "Own Net");
    general.add_rendering("description", "Own short");
    general.add_rendering("longdescription", "Own long");
    // Says only that a picture exists; the report carries no path to it.
    general.add_rendering("cover", "Yes");
    report.general_tracks.push_back(general);
    return report;
}
} // namespace

// Covers the two steps of filling: tags_from_report turns a MediaInfo report into tags, and
// fill_tags merges them with what lies beside the video. Each test lays out its own files below
// _dir and then checks both the values and the recorded sources.
class TestTagFilling : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString path(const QString& relative) const { return _dir.filePath(relative); }

private slots:
    // Qt Test calls this before each test method. _dir is shared by all of them, so it is emptied
    // to keep one test's posters and .nfo files from filling another's tags. Removing it deletes
    // the folder itself too, which is why it is made again.
    void init() {
        QVERIFY(QDir(_dir.path()).removeRecursively());
        QVERIFY(QDir().mkpath(_dir.path()));
    }

    void own_tags_from_a_report() {
        const OwnTags own = tags_from_report(tagged_report());
        // The two flags tell what the report really held, which the tags alone cannot show.
        QVERIFY(own.has_media_kind && own.has_cover);
        QCOMPARE(own.tags.media_kind, MediaKind::TvEpisode);
        QCOMPARE(own.tags.show, QStringLiteral("Own Show"));
        QCOMPARE(own.tags.season, 4);
        QCOMPARE(own.tags.episode, 7);
        QCOMPARE(own.tags.network, QStringLiteral("Own Net"));
        // The cover is known to exist through has_cover, but there is no file to point to, so the
        // path stays empty.
        QVERIFY(own.tags.cover_path.isEmpty());
        // An empty report still yields tags with some media kind; the flag tells callers not to
        // take it for a finding.
        QVERIFY(!tags_from_report(MediaInfoReport{}).has_media_kind);
        MediaInfoReport movie;
        movie.general_tracks.emplace_back(QStringLiteral("General"));
        // A content type other than "TV Show" counts as a movie here, even one as loosely worded
        // as this.
        movie.general_tracks[0].add_rendering("contenttype", "Short Film");
        QCOMPARE(tags_from_report(movie).tags.media_kind, MediaKind::Movie);
    }

    // A season folder with everything: the episode's .nfo wins over the show's and the names,
    // the names fill what both leave out, the season poster is the cover.
    void an_episode_in_a_season_folder() {
        // The show's title, genre and studio appear in no other .nfo, so they show what is taken
        // from the parent folder.
        write_file(path("Show/tvshow.nfo"), "<tvshow><title>The Show</title><genre>Drama</genre>"
                                            "<studio>Net One</studio></tvshow>");
        const QString video = path("Show/Season 01/the.show.s01e03.the.long.night.720p.mp4");
        // An empty file is enough, as its name and place are what count here; its tags would have
        // to come in through the report.
        write_file(video, "");
        // Shares the video's base name, which ties it to this episode. It gives no season or
        // episode number, so those are left to the names.
        write_file(path("Show/Season 01/the.show.s01e03.the.long.night.720p.nfo"),
                   "<episodedetails><title>The Long Night</title><aired>2019-05-03</aired>"
                   "<plot>" +
                       QByteArray(300, 'p') + "</plot></episodedetails>");
        // A real picture is copied, since a cover is checked by its content. It lies in the show's
        // folder, one level above the video.
        write_file(path("Show/season01-poster.jpg"), read_file(kTags + "/cover.jpg"));

        // A null report means that the video has no tags of its own to offer.
        const FilledTags filled = fill_tags(video, nullptr);
        const JobTags& t = filled.tags;
        QCOMPARE(t.media_kind, MediaKind::TvEpisode);
        QCOMPARE(t.title, QStringLiteral("The Long Night"));
        QCOMPARE(t.show, QStringLiteral("The Show"));
        // Taken from "s01e03" in the file name, which gives season 1, episode 3 and the id
        // "S01E03".
        QCOMPARE(t.season, 1);
        QCOMPARE(t.episode, 3);
        QCOMPARE(t.episode_id, QStringLiteral("S01E03"));
        QCOMPARE(t.date, QStringLiteral("2019-05-03"));
        QCOMPARE(t.genre, QStringLiteral("Drama"));
        QCOMPARE(t.network, QStringLiteral("Net One"));
        // A plot too long for a short description is the long one only.
        QCOMPARE(t.long_description, QString(300, 'p'));
        QVERIFY(t.short_description.isEmpty());
        QCOMPARE(t.cover_path, path("Show/season01-poster.jpg"));

        const QString nfo = QStringLiteral("the.show.s01e03.the.long.night.720p.nfo");
        // The kind is credited to the .nfo although the file name also points to an episode,
        // because the .nfo is the earlier source.
        QCOMPARE(filled.sources.value(TagField::MediaKind), nfo);
        QCOMPARE(filled.sources.value(TagField::Title), nfo);
        QCOMPARE(filled.sources.value(TagField::Show), QStringLiteral("tvshow.nfo"));
        QCOMPARE(filled.sources.value(TagField::Network), QStringLiteral("tvshow.nfo"));
        // The folder "Season 01" says the same, but the file name is the source recorded.
        QCOMPARE(filled.sources.value(TagField::Season), QStringLiteral("the file name"));
        QCOMPARE(filled.sources.value(TagField::EpisodeId), QStringLiteral("the file name"));
        QCOMPARE(filled.sources.value(TagField::Cover), QStringLiteral("season01-poster.jpg"));
        QVERIFY(filled.notes.isEmpty());
    }

    // The video's own tags come first; a broken .nfo and a fake picture give notes.
    void own_tags_first_and_notes_for_what_is_not_used() {
        const QString video = path("Movies/Title (2019).m4v");
        write_file(video, "");
        // The title element is closed by the wrong tag, so the XML is not well-formed and none of
        // it is used.
        write_file(path("Movies/Title (2019).nfo"), "<movie><title>Broken</movie>");
        // The name says JPEG but the bytes begin like a GIF, so the content decides and not the
        // extension.
        write_file(path("Movies/poster.jpg"), "GIF89a");
        const MediaInfoReport report = tagged_report();
        const FilledTags filled = fill_tags(video, &report);
        QCOMPARE(filled.tags.title, QStringLiteral("Own Title"));
        // The folder, the name and the .nfo all suggest a movie, but the content type "TV Show" in
        // the report wins.
        QCOMPARE(filled.tags.media_kind, MediaKind::TvEpisode);
        // The full date from the report also beats the year 2019 in the file name.
        QCOMPARE(filled.tags.date, QStringLiteral("2020-01-02"));
        QCOMPARE(filled.sources.value(TagField::Title), QStringLiteral("the video's own tags"));
        QVERIFY(filled.tags.cover_path.isEmpty());
        // Neither problem stops the filling; each adds one note, the .nfo first and the picture
        // second.
        QCOMPARE(filled.notes.size(), 2);
        QVERIFY2(filled.notes[0].startsWith("Title (2019).nfo not used: it is not well-formed"),
                 qPrintable(filled.notes[0]));
        QVERIFY2(filled.notes[1].endsWith("poster.jpg: not a JPEG or PNG image"),
                 qPrintable(filled.notes[1]));
    }

    // Only MP4 and M4V files carry tags of their own; a movie from its name.
    void a_movie_by_its_name() {
        const QString video = path("Title (2019).mkv");
        write_file(video, "");
        // The same report as for the MP4 case, given to an .mkv on purpose: none of its values may
        // appear in the result.
        const MediaInfoReport report = tagged_report();
        const FilledTags filled = fill_tags(video, &report);
        QCOMPARE(filled.tags.media_kind, MediaKind::Movie);
        QCOMPARE(filled.tags.title, QStringLiteral("Title"));
        // The name holds just a year, so the date is the year alone, with no month or day made up.
        QCOMPARE(filled.tags.date, QStringLiteral("2019"));
        QVERIFY(filled.tags.show.isEmpty());
    }

    void nothing_beside_a_home_video() {
        // The name has neither a year nor an episode mark, so nothing is taken from it, not even
        // "holiday" as a title.
        const QString video = path("holiday.mp4");
        write_file(video, "");
        const FilledTags filled = fill_tags(video, nullptr);
        QVERIFY(filled.tags.is_empty());
        // Finding nothing is a normal outcome: no source is recorded and no note is given.
        QVERIFY(filled.sources.isEmpty() && filled.notes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTagFilling)
#include "test_tag_filling.moc"
