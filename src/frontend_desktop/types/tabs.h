#pragma once

#include <QString>

#include <array>

namespace quillane {

// The main window's pages in display order. Settings is always last: the navigation wheel
// stops before it.
enum class Tabs { Video = 1, Audio, Subtitles, Chapters, Tags, Output, Settings };

inline constexpr std::array<Tabs, 7> ALL_TABS{Tabs::Video,    Tabs::Audio, Tabs::Subtitles,
                                              Tabs::Chapters, Tabs::Tags,  Tabs::Output,
                                              Tabs::Settings};

struct TabInfo {
    QString name;
    QString icon;
};

TabInfo get_info(Tabs tab);

// The page's position in the main window's stack and the id of its navigation button.
constexpr int tab_index(Tabs tab) {
    return static_cast<int>(tab) - 1;
}

} // namespace quillane
