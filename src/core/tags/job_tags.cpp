/*
 * Converts job tags to JSON and media kinds to and from their stored names. A single table serves
 * both directions, so a kind added there is known to both lookups, and to_dict takes its name from
 * it as well.
 */
#include "core/tags/job_tags.h"

#include <array>
#include <utility>

namespace quillane {

namespace {
using nlohmann::ordered_json;

constexpr std::array<std::pair<MediaKind, std::string_view>, 4> kKindNames = {{
    {MediaKind::HomeVideo, "home_video"},
    {MediaKind::Movie, "movie"},
    {MediaKind::TvEpisode, "tv_episode"},
    {MediaKind::MusicVideo, "music_video"},
}};

// An absent number becomes JSON null, so its key is still present in the object.
ordered_json optional_int(const std::optional<int>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}
} // namespace

std::string_view media_kind_name(MediaKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind)
            return name;
    // Reached only by a value that is not in the table, which is then named "home_video".
    return kKindNames[0].second;
}

std::optional<MediaKind> media_kind_from_name(std::string_view name) {
    for (const auto& [kind, n] : kKindNames)
        if (n == name)
            return kind;
    // The comparison is exact, so "Movie" is as unknown as an empty name.
    return std::nullopt;
}

bool JobTags::is_empty() const {
    // A kind other than HomeVideo, or a season of 0, is enough to make the tags non-empty.
    return *this == JobTags{};
}

ordered_json JobTags::to_dict() const {
    // ordered_json keeps the keys in the order they are assigned below.
    ordered_json d;
    d["media_kind"] = std::string(media_kind_name(media_kind));
    d["title"] = title.toStdString();
    d["show"] = show.toStdString();
    d["season"] = optional_int(season);
    d["episode"] = optional_int(episode);
    d["episode_id"] = episode_id.toStdString();
    d["date"] = date.toStdString();
    d["genre"] = genre.toStdString();
    d["network"] = network.toStdString();
    d["short_description"] = short_description.toStdString();
    d["long_description"] = long_description.toStdString();
    d["cover"] = cover_path.toStdString();
    return d;
}

} // namespace quillane
