/*
 * Checks how audio, subtitle and chapter files are paired with the videos they belong to, first by
 * base name and then by an episode key such as S01E02. The table tests give match_sidecars bare
 * lists of names, while the later tests create empty files in a temporary folder and go through
 * match_folder_sidecars or match_dropped_paths. Either way the resulting BatchMatch is flattened
 * into text lines by lines(), so one list comparison covers the pairing, the order, the tails, the
 * languages and the unmatched files. Paths from match_dropped_paths are made relative to the
 * test's folder before they are compared.
 */
#include "core/batch/episode_key.h"
#include "core/batch/folder_sidecars.h"
#include "core/batch/sidecar_matching.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <unistd.h>

using namespace quillane;

namespace {
QString kind_text(SidecarKind kind) {
    switch (kind) {
    case SidecarKind::Audio:
        return QStringLiteral("audio");
    case SidecarKind::Subtitle:
        return QStringLiteral("subtitle");
    case SidecarKind::AudioOrSubtitle:
        return QStringLiteral("audio-or-subtitle");
    case SidecarKind::Chapters:
        return QStringLiteral("chapters");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new kind here.
    return QStringLiteral("?");
}

// One line a video, one a sidecar ("  path kind [tail] language", "by key" when matched through
// the episode key), one an unmatched file ("! path no video" / "! path several: a, b" /
// "! path not UTF-8").
QStringList lines(const BatchMatch& match) {
    QStringList out;
    for (const VideoSidecars& video : match.videos) {
        // A video without sidecars still gets its line, so a video that went missing shows up in
        // the comparison.
        out << video.video;
        for (const Sidecar& s : video.sidecars) {
            // All five texts go into one arg() call, which fills the places in a single pass. With
            // chained calls a "%2" inside a file name would be taken for a place to fill.
            out << QStringLiteral("  %1 %2 [%3] %4%5")
                       .arg(s.path, kind_text(s.kind), s.tail,
                            s.language ? s.language->part3_text() : QStringLiteral("-"),
                            s.by_episode_key ? QStringLiteral(" by key") : QString());
        }
    }
    // Unmatched files come after all the videos, so the expected lists have their "!" lines at the
    // end.
    for (const UnmatchedSidecar& u : match.unmatched) {
        if (u.reason == UnmatchedReason::NoVideo)
            out << QStringLiteral("! %1 no video").arg(u.path);
        else if (u.reason == UnmatchedReason::NameNotUtf8)
            out << QStringLiteral("! %1 not UTF-8").arg(u.path);
        else
            out << QStringLiteral("! %1 several: %2").arg(u.path, u.videos.join(u", "));
    }
    return out;
}

// The lines with the folder's path taken out (links in it resolved).
QStringList relative(QStringList lines, const QDir& root) {
    // The temporary folder may itself be reached through a link, while the matched paths have
    // their links resolved. The canonical path is therefore the prefix to take out, together with
    // its slash.
    const QString prefix = QFileInfo(root.path()).canonicalFilePath() + QLatin1Char('/');
    for (QString& line : lines)
        line.replace(prefix, QString());
    return lines;
}

// The files stay empty: pairing goes by names and folders, so these tests need no real media.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}
} // namespace

class TestBatchMatching : public QObject {
    Q_OBJECT
private slots:
    void episode_key_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("season"); // -1: no key
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("key_text");
        QTest::newRow("S01E02") << "Show.S01E02.eng" << 1 << 2 << "S01E02";
        QTest::newRow("s1e2") << "show s1e2" << 1 << 2 << "s1e2";
        QTest::newRow("1x02") << "Show - 1x02 - Title" << 1 << 2 << "1x02";
        // The key ends after the first episode, so "E03" is left over and the file counts as
        // episode 2.
        QTest::newRow("double episode: the first") << "Show.S01E02E03" << 1 << 2 << "S01E02";
        // "1920x1080" has the shape of 1x02 but too many digits, and must not be read as season
        // and episode.
        QTest::newRow("picture size") << "Show.1920x1080" << -1 << 0 << "";
        // The S follows directly on a letter, so it does not begin a key.
        QTest::newRow("glued to a word") << "ShowS01E02" << -1 << 0 << "";
        QTest::newRow("no key") << "Movie.2019.eng" << -1 << 0 << "";
    }
    void episode_key() {
        QFETCH(QString, name);
        QFETCH(int, season);
        QFETCH(int, episode);
        QFETCH(QString, key_text);
        const std::optional<EpisodeKeyInName> found = find_episode_key(name);
        QCOMPARE(found.has_value(), season >= 0);
        // Rows without a key hold only placeholders in the remaining columns, so there is nothing
        // more to compare.
        if (!found)
            return;
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(found->key, (EpisodeKey{.season = season, .episode = episode}));
        // start and end mark a half-open range. In "Show.S01E02.eng" they are 5 and 11, so mid(5,
        // 6) gives "S01E02".
        QCOMPARE(name.mid(found->start, found->end - found->start), key_text);
    }

    void match_sidecars_data() {
        QTest::addColumn<QStringList>("videos");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QStringList>("expected");

        // The videos are given in the wrong order and must come out as 2 before 10. The tail is
        // what stands between the video's base name and the suffix: "Show.S01E02.forced.eng.srt"
        // leaves "forced.eng", from which the language is read.
        QTest::newRow("season with dots, videos in natural order")
            << QStringList{"Show.S01E10.mp4", "Show.S01E02.mp4"}
            << QStringList{"Show.S01E02.forced.eng.srt",
                           "Show.S01E02.eng.srt",
                           "Show.S01E02.ac3",
                           "Show.S01E02.txt",
                           "Show.S01E10.en.srt",
                           "Show.S01E10.chapters.txt"}
            << QStringList{"Show.S01E02.mp4",
                           "  Show.S01E02.ac3 audio [] -",
                           "  Show.S01E02.eng.srt subtitle [eng] eng",
                           "  Show.S01E02.forced.eng.srt subtitle [forced.eng] eng",
                           "  Show.S01E02.txt chapters [] -",
                           "Show.S01E10.mp4",
                           "  Show.S01E10.chapters.txt chapters [chapters] -",
                           "  Show.S01E10.en.srt subtitle [en] eng"};
        // The separators in front of the tail are dropped, so " - DELAY 250ms" becomes "DELAY
        // 250ms". Brackets in the name are plain characters and not a pattern.
        QTest::newRow("spaces, brackets, delay")
            << QStringList{"Show [1080p] S01E01.mp4"}
            << QStringList{"Show [1080p] S01E01 eng.srt", "Show [1080p] S01E01 - DELAY 250ms.ac3"}
            << QStringList{"Show [1080p] S01E01.mp4",
                           "  Show [1080p] S01E01 - DELAY 250ms.ac3 audio [DELAY 250ms] -",
                           "  Show [1080p] S01E01 eng.srt subtitle [eng] eng"};
        // Only the leading separator goes. The minus inside "DELAY_-40ms" has to stay, or the
        // delay would change its sign.
        QTest::newRow("underscores and a negative delay")
            << QStringList{"Show_S01E01.mp4"}
            << QStringList{"Show_S01E01_ger.srt", "Show_S01E01-DELAY_-40ms.eac3"}
            << QStringList{"Show_S01E01.mp4",
                           "  Show_S01E01-DELAY_-40ms.eac3 audio [DELAY_-40ms] -",
                           "  Show_S01E01_ger.srt subtitle [ger] deu"};
        // The release tags belong to the video's base name here, so they do not show up in the
        // tail; only "de" is left.
        QTest::newRow("release tags on both")
            << QStringList{"Show.S01E01.1080p.WEB.x264-GRP.mp4"}
            << QStringList{"Show.S01E01.1080p.WEB.x264-GRP.de.srt"}
            << QStringList{"Show.S01E01.1080p.WEB.x264-GRP.mp4",
                           "  Show.S01E01.1080p.WEB.x264-GRP.de.srt subtitle [de] deu"};
        // The video's name is the shorter one, so the release tags end up in the tail. The
        // language is still found in its last word.
        QTest::newRow("release tags on the sidecar only")
            << QStringList{"Show.S01E01.mp4"} << QStringList{"Show.S01E01.720p.WEB-GRP.eng.srt"}
            << QStringList{"Show.S01E01.mp4",
                           "  Show.S01E01.720p.WEB-GRP.eng.srt subtitle [720p.WEB-GRP.eng] eng"};
        // "The" is a language code too: only the tail is read.
        QTest::newRow("codes of two and three letters, upper-case suffixes")
            << QStringList{"The.Movie.mp4"}
            << QStringList{"The.Movie.EN.SRT", "The.Movie.fre.AC3", "The.Movie.SRT"}
            << QStringList{"The.Movie.mp4", "  The.Movie.EN.SRT subtitle [EN] eng",
                           "  The.Movie.fre.AC3 audio [fre] fra", "  The.Movie.SRT subtitle [] -"};
        // The language may stand before or after words such as "sdh" and "foreign". "forced" alone
        // gives no language.
        QTest::newRow("forced, foreign, sdh")
            << QStringList{"Movie.mp4"}
            << QStringList{"Movie.forced.srt", "Movie.foreign.jpn.srt", "Movie.eng.sdh.srt"}
            << QStringList{"Movie.mp4", "  Movie.eng.sdh.srt subtitle [eng.sdh] eng",
                           "  Movie.forced.srt subtitle [forced] -",
                           "  Movie.foreign.jpn.srt subtitle [foreign.jpn] jpn"};
        // The video spells é as e with a combining accent, one sidecar uses the single character
        // and the other is in capitals. All three must count as the same base name, while the
        // output keeps each spelling as it was given.
        QTest::newRow("non-ASCII, decomposed video name, other letter case")
            << QStringList{QStringLiteral(u"Cafe\u0301.S01E01.mp4")}
            << QStringList{QStringLiteral(u"Café.S01E01.pt-BR.srt"),
                           QStringLiteral(u"CAFÉ.S01E01.ac3")}
            << QStringList{QStringLiteral(u"Cafe\u0301.S01E01.mp4"),
                           QStringLiteral(u"  CAFÉ.S01E01.ac3 audio [] -"),
                           QStringLiteral(u"  Café.S01E01.pt-BR.srt subtitle [pt-BR] por")};
        // "Movie.Extended.eng.srt" begins with both base names and must go to the longer one.
        // Movie.Extended.mp4 is also among the candidates, but as one of the videos it becomes
        // neither a sidecar nor an unmatched file.
        QTest::newRow("longest base name wins")
            << QStringList{"Movie.mp4", "Movie.Extended.mp4"}
            << QStringList{"Movie.Extended.mp4", "Movie.eng.srt", "Movie.Extended.eng.srt",
                           "Movie.txt", "Movie.Extended.chapters.txt"}
            << QStringList{"Movie.Extended.mp4",
                           "  Movie.Extended.chapters.txt chapters [chapters] -",
                           "  Movie.Extended.eng.srt subtitle [eng] eng",
                           "Movie.mp4",
                           "  Movie.eng.srt subtitle [eng] eng",
                           "  Movie.txt chapters [] -"};
        // The videos have titles after the key, so no sidecar begins with a whole base name.
        // S01E02 and 1x02 are the same key, and s1e3 equals S01E03. The tail then starts behind
        // the key. Episode 4 has no video and stays unmatched.
        QTest::newRow("episode key when no base name fits")
            << QStringList{"Show - S01E02 - Title.mp4", "Show - S01E03 - Other.mp4"}
            << QStringList{"Show.S01E02.eng.srt", "show.s1e3.ac3", "Show.1x02.chapters.txt",
                           "Show.S01E04.srt"}
            << QStringList{"Show - S01E02 - Title.mp4",
                           "  Show.1x02.chapters.txt chapters [chapters] - by key",
                           "  Show.S01E02.eng.srt subtitle [eng] eng by key",
                           "Show - S01E03 - Other.mp4",
                           "  show.s1e3.ac3 audio [] - by key",
                           "! Show.S01E04.srt no video"};
        // Two shows downloaded into one folder: the key alone must not cross from one to the other.
        QTest::newRow("episode key of another show")
            << QStringList{"ShowA.S01E02.mp4"}
            << QStringList{"ShowB.S01E02.mp4", "ShowB.S01E02.en.srt", "S01E02.fr.srt",
                           "ShowA.2019.S01E02.de.srt"}
            << QStringList{"ShowA.S01E02.mp4", "  S01E02.fr.srt subtitle [fr] fra by key",
                           "  ShowA.2019.S01E02.de.srt subtitle [de] deu by key",
                           "! ShowB.S01E02.en.srt no video", "! ShowB.S01E02.mp4 no video"};
        // Both videos carry the key S01E02 and nothing in the sidecar's name favours one, so it
        // goes to neither and is reported with both.
        QTest::newRow("episode key of two videos")
            << QStringList{"Show S01E02 720p.mp4", "Show S01E02 1080p.mp4"}
            << QStringList{"Show.S01E02.eng.srt"}
            << QStringList{"Show S01E02 720p.mp4", "Show S01E02 1080p.mp4",
                           "! Show.S01E02.eng.srt several: Show S01E02 720p.mp4, "
                           "Show S01E02 1080p.mp4"};
        // The two videos differ only in their suffix, so the base name cannot decide between them;
        // the sidecars are reported and not given to the first video.
        QTest::newRow("base name of two videos")
            << QStringList{"Show.S01E01.mp4", "Show.S01E01.avi"}
            << QStringList{"Show.S01E01.srt", "Show.S01E01.txt"}
            << QStringList{"Show.S01E01.avi", "Show.S01E01.mp4",
                           "! Show.S01E01.srt several: Show.S01E01.avi, Show.S01E01.mp4",
                           "! Show.S01E01.txt several: Show.S01E01.avi, Show.S01E01.mp4"};
        // "Showcase" begins with "Show" but no separator follows, so it does not fit.
        // "Show.notes.txt" fits by name, yet "notes" does not mark a chapter file. The .nfo, the
        // .h264 and the name without a suffix are no sidecar types and are left out altogether.
        QTest::newRow("no video, and files that are not sidecars")
            << QStringList{"Show.mp4"}
            << QStringList{"Other.Film.eng.srt", "Showcase.srt", "Show.notes.txt",
                           "Show.nfo",           "Show.h264",    "Show"}
            << QStringList{"Show.mp4", "! Other.Film.eng.srt no video", "! Show.notes.txt no video",
                           "! Showcase.srt no video"};
        // An .mp4 beside the video may hold audio or subtitles, so its kind stays open until it is
        // read. .m4a and .M4V are settled by their suffix alone, in either letter case.
        QTest::newRow("mp4, m4a and ttxt sidecars")
            << QStringList{"Movie.avi"}
            << QStringList{"Movie.commentary.mp4", "Movie.m4a", "Movie.ttxt", "Movie.M4V"}
            << QStringList{"Movie.avi", "  Movie.commentary.mp4 audio-or-subtitle [commentary] -",
                           "  Movie.m4a audio [] -", "  Movie.M4V subtitle [] -",
                           "  Movie.ttxt subtitle [] -"};
        // The file in Extras has a fitting name, so only its folder keeps it from being matched.
        QTest::newRow("Subs and subtitles folders, not others")
            << QStringList{"Show.S01E01.mp4"}
            << QStringList{"Subs/Show.S01E01.eng.srt", "subtitles/Show.S01E01.de.srt",
                           "Extras/Show.S01E01.fr.srt"}
            << QStringList{"Show.S01E01.mp4", "  Subs/Show.S01E01.eng.srt subtitle [eng] eng",
                           "  subtitles/Show.S01E01.de.srt subtitle [de] deu",
                           "! Extras/Show.S01E01.fr.srt no video"};
        const QString show = QStringLiteral("Some.Show.S03E07.720p.HDTV.x264-FOO");
        // Names like "2_English.srt" say nothing about the episode, so the folder inside Subs
        // stands in for the base name: by full name for the first video, by key for "Some Show
        // S03E08". The whole file name without its suffix is then the tail.
        QTest::newRow("one folder per episode inside Subs, numbered files named by language")
            << QStringList{show + ".mp4", "Some.Show.S03E08.720p.HDTV.x264-FOO.mp4"}
            << QStringList{"Subs/" + show + "/2_English.srt", "Subs/" + show + "/4_Spanish.srt",
                           "Subs/Some Show S03E08/3_French.srt", "Subs/Other/2_English.srt"}
            << QStringList{show + ".mp4",
                           "  Subs/" + show + "/2_English.srt subtitle [2_English] eng",
                           "  Subs/" + show + "/4_Spanish.srt subtitle [4_Spanish] spa",
                           "Some.Show.S03E08.720p.HDTV.x264-FOO.mp4",
                           "  Subs/Some Show S03E08/3_French.srt subtitle [3_French] fra by key",
                           "! Subs/Other/2_English.srt no video"};
        // Languages are also recognised by their names, in English or in the language itself. The
        // last file comes from a different release: its base name does not fit, so it is matched
        // by key, and "web.h264-bar" behind the key is its tail.
        QTest::newRow("names from the wild beside the video")
            << QStringList{show + ".mp4"}
            << QStringList{show + ".English.srt",
                           show + QStringLiteral(u".Français.srt"),
                           show + ".Deutsch.forced.srt",
                           show + ".en.sdh.srt",
                           show + ".sdh.srt",
                           "some.show.s03e07.web.h264-bar.srt"}
            << QStringList{show + ".mp4",
                           "  " + show + ".Deutsch.forced.srt subtitle [Deutsch.forced] deu",
                           "  " + show + ".en.sdh.srt subtitle [en.sdh] eng",
                           "  " + show + ".English.srt subtitle [English] eng",
                           "  " + show + QStringLiteral(u".Français.srt subtitle [Français] fra"),
                           "  " + show + ".sdh.srt subtitle [sdh] -",
                           "  some.show.s03e07.web.h264-bar.srt subtitle [web.h264-bar] - by key"};
        // The title in "Show - S01E03 - Title.mp4" would put it first in an order by name. With a
        // key in each video, season and episode decide instead, so it lands between episodes 2 and
        // 4.
        QTest::newRow("every video has an episode key: by season and episode")
            << QStringList{"Show.S02E01.mp4", "Show.S01E04.mp4", "Show - S01E03 - Title.mp4",
                           "Show.S01E02.mp4"}
            << QStringList{}
            << QStringList{"Show.S01E02.mp4", "Show - S01E03 - Title.mp4", "Show.S01E04.mp4",
                           "Show.S02E01.mp4"};
        // A single video without a key turns the whole list back to natural order, and episode 3
        // now comes before episode 2.
        QTest::newRow("a video without a key: natural order")
            << QStringList{"Show.S01E04.mp4", "Show - S01E03 - Title.mp4", "Show.S01E02.mp4",
                           "Show.Special.mp4"}
            << QStringList{}
            << QStringList{"Show - S01E03 - Title.mp4", "Show.S01E02.mp4", "Show.S01E04.mp4",
                           "Show.Special.mp4"};
        // The sidecar in the parent folder has the right base name but is not beside the video, so
        // it stays unmatched. The SUBS folder counts because it lies in the video's own folder.
        QTest::newRow("videos in a folder keep to it")
            << QStringList{"Season 1/Show.S01E01.mp4"}
            << QStringList{"Season 1/SUBS/Show.S01E01.srt", "Show.S01E01.ac3"}
            << QStringList{"Season 1/Show.S01E01.mp4",
                           "  Season 1/SUBS/Show.S01E01.srt subtitle [] -",
                           "! Show.S01E01.ac3 no video"};
    }
    void match_sidecars() {
        QFETCH(QStringList, videos);
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, expected);
        // The namespace is needed: inside this class the bare name would mean the test method and
        // not the function under test.
        QCOMPARE(lines(quillane::match_sidecars(videos, candidates)), expected);
    }

    void folder_lists_its_files_and_its_subtitle_folders() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char* sub : {"SUBS", "Subtitles", "Extras"})
            QVERIFY(root.mkdir(QLatin1String(sub)));
        // The names mix letter cases in the suffix and in the subtitle folders, and include files
        // that must not appear in the result at all.
        for (const char* name : {"Show.S01E01.mp4", "Show.S01E02.MP4", "Show.S01E01.ac3",
                                 "SUBS/Show.S01E02.eng.srt", "Subtitles/Show.S01E01.forced.eng.srt",
                                 "Extras/Show.S01E01.fr.srt", "notes.nfo", "Other.srt"})
            touch(root.filePath(QLatin1String(name)));

        // The paths are relative to the folder as they come, so relative() is not needed. Unlike
        // in the table above, the file in Extras is not even reported as unmatched, because that
        // folder is not listed.
        QCOMPARE(lines(match_folder_sidecars(dir.path())),
                 (QStringList{"Show.S01E01.mp4", "  Show.S01E01.ac3 audio [] -",
                              "  Subtitles/Show.S01E01.forced.eng.srt subtitle [forced.eng] eng",
                              "Show.S01E02.MP4", "  SUBS/Show.S01E02.eng.srt subtitle [eng] eng",
                              "! Other.srt no video"}));
        // A folder that does not exist gives an empty match and no error.
        QCOMPARE(lines(match_folder_sidecars(root.filePath(QStringLiteral("missing")))),
                 QStringList());
    }

    // A show's folder as media libraries keep it: each season's folder is taken, with the
    // sidecars beside its episodes; extras and samples are not episodes.
    void show_folder_takes_its_season_folders() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char* sub : {"Season 01", "S02", "Specials", "Extras", "Featurettes", "Sample"})
            QVERIFY(root.mkdir(QLatin1String(sub)));
        for (const char* name :
             {"Season 01/Show.S01E01.mp4", "Season 01/Show.S01E01.en.srt", "S02/Show.S02E01.mp4",
              "Specials/Show.S00E01.mp4", "Extras/Behind the Scenes.mp4", "Featurettes/Cast.mp4",
              "Sample/Show.S01E01.sample.mp4"})
            touch(root.filePath(QLatin1String(name)));
        // The videos are ordered by key across the folders: season 0, then 1, then 2. By path,
        // "S02" and "Season 01" would come before "Specials". The sample also carries S01E01, and
        // if it were taken in there would be two videos for that episode.
        QCOMPARE(relative(lines(match_dropped_paths({dir.path()})), root),
                 (QStringList{"Specials/Show.S00E01.mp4", "Season 01/Show.S01E01.mp4",
                              "  Season 01/Show.S01E01.en.srt subtitle [en] eng",
                              "S02/Show.S02E01.mp4"}));
    }

    // One folder per episode inside Subs, as releases bring them.
    void folder_lists_the_episode_folders_inside_subs() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        const QString show = QStringLiteral("Some.Show.S03E07.720p.HDTV.x264-FOO");
        // mkpath creates the whole chain, including one level more than is searched; the file in
        // "deeper" must not show up, not even as unmatched.
        QVERIFY(root.mkpath(QStringLiteral("Subs/") + show + QStringLiteral("/deeper")));
        for (const QString& name :
             {show + ".mp4", "Subs/" + show + "/2_English.srt", "Subs/" + show + "/4_Spanish.srt",
              "Subs/" + show + "/deeper/5_German.srt"})
            touch(root.filePath(name));
        QCOMPARE(lines(match_folder_sidecars(dir.path())),
                 (QStringList{show + ".mp4",
                              "  Subs/" + show + "/2_English.srt subtitle [2_English] eng",
                              "  Subs/" + show + "/4_Spanish.srt subtitle [4_Spanish] spa"}));
    }

    // A name that is no UTF-8 text is named, and hides none of the names listed after it (as a
    // listing that gives up at the first such name would): whatever order the folder keeps its
    // names in, some of these come after it.
    void name_not_utf8_hides_no_other_name() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkdir(QStringLiteral("Subs")));
        QStringList expected;
        // Twelve episodes with a subtitle each give 24 names besides the bad one, spread over two
        // folders. The expected lines can be built in the same loop because the videos come out by
        // episode number.
        for (int k = 1; k <= 12; ++k) {
            const QString stem = QStringLiteral("Show.S01E%1").arg(k, 2, 10, QLatin1Char('0'));
            touch(root.filePath(stem + QStringLiteral(".avi")));
            touch(root.filePath(QStringLiteral("Subs/") + stem + QStringLiteral(".eng.srt")));
            expected << stem + QStringLiteral(".avi")
                     << QStringLiteral("  Subs/%1.eng.srt subtitle [eng] eng").arg(stem);
        }
        // The name is put together as raw bytes and opened with fopen, since a QString cannot
        // carry these two bytes through to the file system.
        const QByteArray bad = QFile::encodeName(dir.path()) + "/Show \xff\xfe.srt";
        FILE* file = std::fopen(bad.constData(), "w");
        QVERIFY(file);
        std::fclose(file);
        // Each invalid byte is shown as one replacement character. The line is appended last
        // because unmatched files follow all the videos.
        expected << QStringLiteral("! Show \uFFFD\uFFFD.srt not UTF-8");
        QCOMPARE(relative(lines(match_dropped_paths({dir.path()})), root), expected);
        QCOMPARE(::unlink(bad.constData()), 0); // Qt cannot remove what it cannot name
    }

    // An earlier run's output beside dropped files is no sidecar of theirs, nor a video.
    void earlier_output_beside_dropped_files() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char* name : {"Ep1.avi", "Ep2.avi", "Ep1_new.mp4", "Ep1.en.srt"})
            touch(root.filePath(QLatin1String(name)));
        // Ep1.en.srt is in none of the lists of dropped files and is still found beside its video,
        // while Ep1_new.mp4 must not appear even when it is dropped itself.
        const QStringList expected{"Ep1.avi", "  Ep1.en.srt subtitle [en] eng", "Ep2.avi"};
        for (const QStringList& dropped :
             {QStringList{"Ep1.avi", "Ep2.avi"}, QStringList{"Ep1.avi", "Ep2.avi", "Ep1_new.mp4"},
              QStringList{"."}}) {
            QStringList paths;
            // cleanPath turns the "." entry into the path of the folder itself, which makes the
            // third case a drop of the whole folder.
            for (const QString& name : dropped)
                paths << QDir::cleanPath(root.filePath(name));
            QCOMPARE(relative(lines(match_dropped_paths(paths)), root), expected);
        }
    }

    // A video is matched by the name it has in its folder, whether it came in its folder or
    // alone; the job takes its target. Two names of one video make one row.
    void links_follow_one_rule() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("season")));
        QVERIFY(root.mkpath(QStringLiteral("store")));
        for (const char* name : {"store/abc.avi", "season/Show.S01E02.avi",
                                 "season/Show.S01E01.en.srt", "season/Show.S01E02.de.srt"})
            touch(root.filePath(QLatin1String(name)));
        // The link's name carries the episode key and the target's does not. The English subtitle
        // can therefore be found only through the name in the season folder.
        QVERIFY(
            QFile::link(root.filePath("store/abc.avi"), root.filePath("season/Show.S01E01.avi")));
        // A second name for episode 2 in the same folder; it must not add a row of its own.
        QVERIFY(QFile::link(root.filePath("season/Show.S01E02.avi"),
                            root.filePath("season/latest.avi")));
        const QString season = root.filePath(QStringLiteral("season"));
        // The first line shows the target, store/abc.avi, while the sidecar below it was found by
        // the name of the link.
        const QStringList expected{"store/abc.avi", "  season/Show.S01E01.en.srt subtitle [en] eng",
                                   "season/Show.S01E02.avi",
                                   "  season/Show.S01E02.de.srt subtitle [de] deu"};
        // The same two rows are expected for the folder, for its videos one by one, for the folder
        // together with a video already in it, and for a video given under both of its names.
        for (const QStringList& paths :
             {QStringList{season},
              QStringList{season + "/Show.S01E01.avi", season + "/Show.S01E02.avi"},
              QStringList{season, season + "/Show.S01E01.avi"},
              QStringList{season + "/Show.S01E01.avi", season + "/Show.S01E02.avi",
                          season + "/latest.avi"}})
            QCOMPARE(relative(lines(match_dropped_paths(paths)), root), expected);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBatchMatching)
#include "test_batch_matching.moc"
