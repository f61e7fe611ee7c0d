/*
 * Maps the first General track of a MediaInfo report to job tags, one report key to one field.
 * With no General track the result stays at its defaults. The media kind is reported together with
 * a flag, so that a caller can tell a kind found in the report from the default value.
 */
#include "core/tags/own_tags.h"

namespace quillane {

namespace {
// MediaInfo names the media kinds by an older list: 9, a movie to libraries today, is its
// "Short Film", and 0, a home video today, its "Movie".
std::optional<MediaKind> kind_of_content_type(const QString& type) {
    if (type == QLatin1String("Short Film"))
        return MediaKind::Movie;
    if (type == QLatin1String("Movie") || type == QLatin1String("Home Video"))
        return MediaKind::HomeVideo;
    if (type == QLatin1String("TV Show"))
        return MediaKind::TvEpisode;
    if (type == QLatin1String("Music Video"))
        return MediaKind::MusicVideo;
    return std::nullopt;
}
} // namespace

OwnTags tags_from_report(const MediaInfoReport& report) {
    OwnTags own;
    if (report.general_tracks.empty())
        return own;
    const MediaInfoTrack& general = report.general_tracks.front();
    // An absent key and a blank value both come out as an empty string, so one isEmpty test covers
    // both.
    auto text = [&general](const char* key) {
        return general.get(QLatin1String(key)).value_or(QString()).trimmed();
    };
    JobTags& tags = own.tags;
    // A missing or unlisted content type leaves the flag false, and media_kind is then not to be
    // relied on.
    if (const auto kind = kind_of_content_type(text("contenttype"))) {
        tags.media_kind = *kind;
        own.has_media_kind = true;
    }
    tags.title = text("title");
    tags.show = text("collection");
    tags.season = general.get_int(QStringLiteral("season"));
    tags.episode = general.get_int(QStringLiteral("part"));
    tags.episode_id = text("part_id");
    tags.date = text("recorded_date");
    tags.genre = text("genre");
    tags.network = text("tvnetworkname");
    tags.short_description = text("description");
    tags.long_description = text("longdescription");
    // The report gives the cover as a word, and anything but an exact "Yes" counts as no cover.
    own.has_cover = text("cover") == QLatin1String("Yes");
    return own;
}

} // namespace quillane
