#pragma once

#include <QString>

#include <optional>

namespace quillane {

// What a video's file and folder names tell about it.
struct NameTags {
    // An episode key was found: show, season, episode and title describe an episode.
    bool is_episode = false;
    // A movie's "Title (2019)": title and year describe a movie.
    bool is_movie = false;
    QString show;
    bool show_from_folder = false; // the name had no words before its episode key
    std::optional<int> season;
    std::optional<int> episode;
    QString title; // the episode's title or the movie's
    QString year;

    bool operator==(const NameTags&) const = default;
};

// Episodes: "Show - S01E03 - The Long Night.mp4" gives the show from the words before the key
// (or, when there are none, from the show's folder: "Show/Season 01/S01E03.mp4"), season and
// episode from the key and the title from the words after it. Movies: "Title (2019).mp4" or
// "Title.2019.1080p.mp4". Dots and underscores between words become spaces, and a name is cut
// where release words ("1080p", "WEB-DL", "x264", ...) begin.
NameTags tags_from_names(const QString& video_path);

// The words of a name part before its first release word, separators made spaces and trimmed:
// "The.Long.Night.1080p.WEB-DL" gives "The Long Night".
QString words_before_release(const QString& text);

// "Season 1", "Season 01", "S01", "Specials" (any letter case): a season's folder, not a show's.
bool is_season_folder(const QString& folder_name);

// The show's folder of a video: the folder above a season folder, else the video's own.
QString show_folder_of(const QString& video_path);

} // namespace quillane
