#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace quillane {

// Season and episode as numbers, so that "S01E02", "s1e2" and "1x02" are the same key.
struct EpisodeKey {
    int season = 0;
    int episode = 0;

    auto operator<=>(const EpisodeKey&) const = default;
};

// An episode key found in a name, with where it stands: [start, end) in the text.
struct EpisodeKeyInName {
    EpisodeKey key;
    qsizetype start = 0;
    qsizetype end = 0;
};

// The first "S01E02" / "s1e2" (any letter case) or "1x02" in a file name, not glued to letters or
// digits before it and not followed by more digits. Picture sizes such as "1920x1080" are not keys.
std::optional<EpisodeKeyInName> find_episode_key(const QString& name);

} // namespace quillane
