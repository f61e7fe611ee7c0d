/*
 * Derives show, season, episode, title or year from a video's path. An episode key in the file
 * name is looked for first, and only a name without one is tried as a movie with a year. Both ways
 * clean their text through words_before_release, which turns separators into spaces, stops at the
 * first release word and trims the ends. When nothing stands before the episode key, the show
 * comes from the folder, skipping one season folder.
 */
#include "core/tags/name_rules.h"

#include "core/batch/episode_key.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace quillane {

namespace {
// Words that describe a release rather than the video: where one stands, the name is over.
bool is_release_word(QString word) {
    static const QSet<QString> words = {
        QStringLiteral("480p"),   QStringLiteral("576p"),     QStringLiteral("720p"),
        QStringLiteral("1080p"),  QStringLiteral("1080i"),    QStringLiteral("2160p"),
        QStringLiteral("4k"),     QStringLiteral("uhd"),      QStringLiteral("hdr"),
        QStringLiteral("hdr10"),  QStringLiteral("web"),      QStringLiteral("webdl"),
        QStringLiteral("webrip"), QStringLiteral("bluray"),   QStringLiteral("bdrip"),
        QStringLiteral("brrip"),  QStringLiteral("dvdrip"),   QStringLiteral("hdtv"),
        QStringLiteral("x264"),   QStringLiteral("x265"),     QStringLiteral("h264"),
        QStringLiteral("h265"),   QStringLiteral("hevc"),     QStringLiteral("avc"),
        QStringLiteral("aac"),    QStringLiteral("ac3"),      QStringLiteral("dts"),
        QStringLiteral("10bit"),  QStringLiteral("proper"),   QStringLiteral("repack"),
        QStringLiteral("remux"),  QStringLiteral("internal"), QStringLiteral("multi"),
    };
    // "WEB-DL", "x264-GROUP", "H.264" reduce to a listed word.
    word = word.toLower();
    // The left part counts only when the dash is not first. "x264-group" is cut to "x264", while
    // "web-dl" matches once its dash is removed.
    const qsizetype dash = word.indexOf(QLatin1Char('-'));
    return words.contains(word) || words.contains(QString(word).remove(QLatin1Char('-'))) ||
           (dash > 0 && words.contains(word.left(dash)));
}

// Separators as spaces; runs of spaces as one.
QString spaced(const QString& text) {
    // Hyphens are not separators here, so "WEB-DL" reaches is_release_word as one word.
    static const QRegularExpression separators(QStringLiteral("[._\\s]+"));
    return QString(text).replace(separators, QStringLiteral(" ")).trimmed();
}

// Dashes, spaces and brackets that join a name's parts ("Show - S01E03 - Title").
QString without_joints(const QString& text) {
    // Only the two ends are trimmed: "- The Long Night -" loses its dashes, while "Spider-Man"
    // keeps the one inside.
    static const QRegularExpression joints(QStringLiteral("^[\\s\\-–—:|]+|[\\s\\-–—:|]+$"));
    return QString(text).remove(joints);
}

// A root folder has no name to use, so the show stays empty. Other folder names are cut at release
// words just as file names are.
QString show_from_folders(const QString& video_path) {
    const QFileInfo show_folder(show_folder_of(video_path));
    return show_folder.isRoot() ? QString() : words_before_release(show_folder.fileName());
}
} // namespace

QString words_before_release(const QString& text) {
    // "H.264" and "DD5.1" are joined before the dots become spaces.
    static const QRegularExpression dotted(QStringLiteral("\\b([hx])\\.(26[45])\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Without the join, "H.264" would split into "H" and "264", neither of them a listed word, and
    // both would stay in the name.
    const QStringList words = spaced(QString(text).replace(dotted, QStringLiteral("\\1\\2")))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& word : words) {
        // Everything after the first release word is dropped, ordinary words included. A text that
        // starts with one gives an empty result, which callers test for.
        if (is_release_word(word))
            break;
        kept << word;
    }
    return without_joints(kept.join(QLatin1Char(' ')));
}

// The whole name must match: "Season 1 Extras" is no season folder, nor is "Season 2010", as at
// most three digits are taken.
bool is_season_folder(const QString& folder_name) {
    static const QRegularExpression season(QStringLiteral("^(?:season[\\s._-]*\\d{1,3}|s\\d{1,3}|"
                                                          "specials)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return season.match(folder_name.trimmed()).hasMatch();
}

QString show_folder_of(const QString& video_path) {
    const QFileInfo folder(QFileInfo(video_path).absolutePath());
    // For a folder, absolutePath() is its parent and absoluteFilePath() the folder itself:
    // "/tv/Show/Season 01/a.mp4" and "/tv/Show/a.mp4" both give "/tv/Show". It goes up one level
    // at most.
    return is_season_folder(folder.fileName()) ? folder.absolutePath() : folder.absoluteFilePath();
}

NameTags tags_from_names(const QString& video_path) {
    const QString base = QFileInfo(video_path).completeBaseName();
    NameTags tags;
    // Testing this before the year keeps an episode whose name also holds a year from being taken
    // for a movie.
    if (const auto key = find_episode_key(base)) {
        tags.is_episode = true;
        tags.season = key->key.season;
        tags.episode = key->key.episode;
        tags.show = words_before_release(base.left(key->start));
        if (tags.show.isEmpty()) {
            tags.show = show_from_folders(video_path);
            tags.show_from_folder = !tags.show.isEmpty();
        }
        tags.title = words_before_release(base.mid(key->end));
        return tags;
    }
    // The year is the last one standing alone: "Blade Runner 2049 (2017)" keeps its first
    // number in the title.
    static const QRegularExpression movie(
        QStringLiteral("^(.+)(?:[\\s._]+[(\\[]?|[(\\[])((?:19|20)\\d\\d)[)\\]]?(?=$|[\\s._\\-])"));
    // The pattern needs text before the year, so a film named just "2012" does not match. After
    // the year must come the end or a separator: "Title.2019.1080p" gives "Title" and "2019".
    const QRegularExpressionMatch m = movie.match(base);
    if (!m.hasMatch())
        return tags;
    const QString title = words_before_release(m.captured(1));
    // "1080p.2019" matches the pattern but has no title left once the release word is cut, so it
    // stays without a kind.
    if (title.isEmpty())
        return tags;
    tags.is_movie = true;
    tags.title = title;
    tags.year = m.captured(2);
    return tags;
}

} // namespace quillane
