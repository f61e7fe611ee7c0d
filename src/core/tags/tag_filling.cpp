/*
 * Collects a video's tags by running its sources in order of precedence through one Filler, which
 * writes a field just when it is still unset and notes the source with it. Because the first value
 * wins, the order of the calls in fill_tags is the precedence rule. The episode id and the artwork
 * come last, since they depend on the season and episode that the earlier sources settled.
 */
#include "core/tags/tag_filling.h"

#include "core/tags/artwork_finder.h"
#include "core/tags/name_rules.h"
#include "core/tags/nfo_reader.h"
#include "core/tags/own_tags.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

namespace {
// Libraries show a short description in lists; longer plots go to the long one only.
constexpr qsizetype SHORT_DESCRIPTION_MAX = 255;

// Sets fields still empty, each with its source.
class Filler {
public:
    // Keeps a reference, so the FilledTags must outlive the Filler. fill_tags adds to the same
    // object directly for values that do not compete between sources.
    explicit Filler(FilledTags& filled) : _filled(filled) {}

    // The member pointer lets one method serve all text fields. The source is recorded only when
    // the value is taken, so that it names the origin of the value in place and not a later
    // candidate.
    void text(TagField field, QString JobTags::*member, const QString& value,
              const QString& source) {
        QString& current = _filled.tags.*member;
        if (current.isEmpty() && !value.isEmpty()) {
            current = value;
            _filled.sources.insert(field, source);
        }
    }
    void number(TagField field, std::optional<int> JobTags::*member, std::optional<int> value,
                const QString& source) {
        std::optional<int>& current = _filled.tags.*member;
        // Tests for presence and not for zero: a season 0 from an earlier source stays and is not
        // overwritten.
        if (!current && value) {
            current = value;
            _filled.sources.insert(field, source);
        }
    }
    void kind(std::optional<MediaKind> kind, const QString& source) {
        // The kind has no empty value to test here, so its entry in sources tells whether it was
        // set.
        if (kind && !_filled.sources.contains(TagField::MediaKind)) {
            _filled.tags.media_kind = *kind;
            _filled.sources.insert(TagField::MediaKind, source);
        }
    }
    // The two descriptions are filled independently: with a short one already there, a plot can
    // still supply the long one.
    void plot(const QString& plot, const QString& source) {
        text(TagField::LongDescription, &JobTags::long_description, plot, source);
        // The size counts UTF-16 units. A plot of 255 goes to both fields, one of 256 to the long
        // description alone; it is not cut, so the short one stays open.
        if (plot.size() <= SHORT_DESCRIPTION_MAX)
            text(TagField::ShortDescription, &JobTags::short_description, plot, source);
    }

private:
    FilledTags& _filled;
};

// Passes the two descriptions on separately and not through plot(), because the video's tags hold
// them as separate values; the length limit does not apply to them.
void fill_from_own(Filler& fill, const MediaInfoReport& report) {
    const OwnTags own = tags_from_report(report);
    const QString source = QStringLiteral("the video's own tags");
    const JobTags& t = own.tags;
    if (own.has_media_kind)
        fill.kind(t.media_kind, source);
    fill.text(TagField::Title, &JobTags::title, t.title, source);
    fill.text(TagField::Show, &JobTags::show, t.show, source);
    fill.number(TagField::Season, &JobTags::season, t.season, source);
    fill.number(TagField::Episode, &JobTags::episode, t.episode, source);
    fill.text(TagField::EpisodeId, &JobTags::episode_id, t.episode_id, source);
    fill.text(TagField::Date, &JobTags::date, t.date, source);
    fill.text(TagField::Genre, &JobTags::genre, t.genre, source);
    fill.text(TagField::Network, &JobTags::network, t.network, source);
    fill.text(TagField::ShortDescription, &JobTags::short_description, t.short_description, source);
    fill.text(TagField::LongDescription, &JobTags::long_description, t.long_description, source);
}

// The same .nfo field can mean different things by kind, so the switch decides where a title goes:
// to the title for an episode or movie, to the show's name for a show.
void fill_from_nfo(Filler& fill, const NfoTags& nfo, const QString& source) {
    switch (nfo.kind) {
    case NfoKind::Episode:
        fill.kind(MediaKind::TvEpisode, source);
        fill.text(TagField::Title, &JobTags::title, nfo.title, source);
        fill.text(TagField::Show, &JobTags::show, nfo.show_title, source);
        fill.number(TagField::Season, &JobTags::season, nfo.season, source);
        fill.number(TagField::Episode, &JobTags::episode, nfo.episode, source);
        fill.text(TagField::Date, &JobTags::date, nfo.aired, source);
        break;
    case NfoKind::Movie:
        fill.kind(MediaKind::Movie, source);
        fill.text(TagField::Title, &JobTags::title, nfo.title, source);
        fill.text(TagField::Date, &JobTags::date, nfo.year, source);
        break;
    // Sets no media kind: the file describes the series, not this video.
    case NfoKind::Show:
        fill.text(TagField::Show, &JobTags::show, nfo.title, source);
        fill.text(TagField::Network, &JobTags::network, nfo.studio, source);
        break;
    }
    fill.text(TagField::Genre, &JobTags::genre, nfo.genre, source);
    // A show's plot tells of the whole series and would be wrong as the description of one
    // episode, whereas its genre is used for the episode as well.
    if (nfo.kind != NfoKind::Show)
        fill.plot(nfo.plot, source);
}

// The .nfo at path when there is one; a file that cannot be used gives a note.
void fill_from_nfo_file(Filler& fill, FilledTags& filled, const QString& path,
                        std::optional<NfoKind> wanted) {
    // Having no .nfo is the ordinary case, so it is settled before read_nfo_file is called and
    // leaves no note.
    if (!QFileInfo(path).isFile())
        return;
    const NfoReading reading = read_nfo_file(path);
    const QString name = QFileInfo(path).fileName();
    if (!reading.tags) {
        filled.notes << QStringLiteral("%1 not used: %2").arg(name, reading.problem);
        return;
    }
    // A readable file of another kind is passed over without a note. With no wanted kind, whatever
    // kind the file declares is used.
    if (wanted && reading.tags->kind != *wanted)
        return;
    fill_from_nfo(fill, *reading.tags, name);
}

// Beside the video, else in the show's folder above a season folder.
QString show_nfo_path(const QFileInfo& video) {
    const QString beside = video.absoluteDir().filePath(QStringLiteral("tvshow.nfo"));
    if (QFileInfo(beside).isFile())
        return beside;
    // This path is returned without a check that the file exists; fill_from_nfo_file makes that
    // check.
    return QDir(show_folder_of(video.absoluteFilePath())).filePath(QStringLiteral("tvshow.nfo"));
}

// The names are the weakest source of text and numbers, so they run after the .nfo files. A name
// that is neither an episode nor a movie fills nothing.
void fill_from_names(Filler& fill, const QString& video_path) {
    const NameTags names = tags_from_names(video_path);
    const QString from_name = QStringLiteral("the file name");
    if (names.is_episode) {
        fill.kind(MediaKind::TvEpisode, from_name);
        // The show is the one value here that may come from the folder, so its source is chosen
        // separately.
        fill.text(TagField::Show, &JobTags::show, names.show,
                  names.show_from_folder ? QStringLiteral("the folder name") : from_name);
        fill.number(TagField::Season, &JobTags::season, names.season, from_name);
        fill.number(TagField::Episode, &JobTags::episode, names.episode, from_name);
        fill.text(TagField::Title, &JobTags::title, names.title, from_name);
    } else if (names.is_movie) {
        fill.kind(MediaKind::Movie, from_name);
        fill.text(TagField::Title, &JobTags::title, names.title, from_name);
        fill.text(TagField::Date, &JobTags::date, names.year, from_name);
    }
}
} // namespace

// The report may be null, in which case the video's own tags are left out and the other sources
// still run.
FilledTags fill_tags(const QString& video_path, const MediaInfoReport* report) {
    FilledTags filled;
    Filler fill(filled);
    const QFileInfo video(video_path);
    const QString suffix = video.suffix().toLower();
    if (report && (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v")))
        fill_from_own(fill, *report);
    // completeBaseName drops just the last suffix, so "Show.S01E03.mkv" looks for
    // "Show.S01E03.nfo".
    fill_from_nfo_file(
        fill, filled,
        video.absoluteDir().filePath(video.completeBaseName() + QStringLiteral(".nfo")),
        std::nullopt);
    fill_from_nfo_file(fill, filled, show_nfo_path(video), NfoKind::Show);
    fill_from_names(fill, video_path);

    JobTags& tags = filled.tags;
    // Done after all sources, because season and episode may come from different ones. Season 1
    // and episode 3 give "S01E03"; the width of 2 is a minimum, so episode 120 gives "S01E120".
    // The id is credited to the source of the episode number.
    if (tags.episode_id.isEmpty() && tags.season && tags.episode) {
        tags.episode_id = QStringLiteral("S%1E%2")
                              .arg(*tags.season, 2, 10, QLatin1Char('0'))
                              .arg(*tags.episode, 2, 10, QLatin1Char('0'));
        filled.sources.insert(TagField::EpisodeId, filled.sources.value(TagField::Episode));
    }
    // Needs the final season, so it must follow the sources above.
    const ArtworkChoice artwork = find_artwork(video_path, tags.season);
    filled.notes << artwork.passed_over;
    if (!artwork.path.isEmpty()) {
        tags.cover_path = artwork.path;
        filled.sources.insert(TagField::Cover, QFileInfo(artwork.path).fileName());
    }
    return filled;
}

} // namespace quillane
