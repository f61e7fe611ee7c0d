#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace quillane {

// What a media library files the MP4 under. HomeVideo is also "no kind": it writes no media tag,
// which is how libraries file a video they know nothing about.
enum class MediaKind { HomeVideo, Movie, TvEpisode, MusicVideo };

// The stored name ("home_video", "movie", "tv_episode", "music_video").
std::string_view media_kind_name(MediaKind kind);
std::optional<MediaKind> media_kind_from_name(std::string_view name);

// The tags written into the MP4 besides its tracks. Empty texts and absent numbers are not
// written. `date` is a year ("2019") or an air date ("2019-05-03").
struct JobTags {
    MediaKind media_kind = MediaKind::HomeVideo;
    QString title;
    QString show;
    std::optional<int> season;
    std::optional<int> episode;
    QString episode_id;
    QString date;
    QString genre;
    QString network;
    QString short_description;
    QString long_description;
    QString cover_path;

    // Nothing would be written.
    bool is_empty() const;
    nlohmann::ordered_json to_dict() const;
    bool operator==(const JobTags&) const = default;
};

} // namespace quillane
