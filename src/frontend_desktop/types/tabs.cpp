/*
 * Gives each page the name and the icon identifier it is shown with.
 */
#include "frontend_desktop/types/tabs.h"

namespace quillane {

TabInfo get_info(Tabs tab) {
    switch (tab) {
    case Tabs::Video:
        return {QStringLiteral("Video"), QStringLiteral("mdi.video-outline")};
    case Tabs::Audio:
        return {QStringLiteral("Audio"), QStringLiteral("mdi.music-note")};
    case Tabs::Subtitles:
        return {QStringLiteral("Subtitles"), QStringLiteral("mdi.card-text-outline")};
    case Tabs::Chapters:
        return {QStringLiteral("Chapters"), QStringLiteral("mdi.bookmark-minus-outline")};
    case Tabs::Tags:
        return {QStringLiteral("Tags"), QStringLiteral("mdi.tag-outline")};
    case Tabs::Output:
        return {QStringLiteral("Output"), QStringLiteral("mdi.page-next-outline")};
    case Tabs::Settings:
        return {QStringLiteral("Settings"), QStringLiteral("mdi.cog-outline")};
    }
    // Both strings are empty for a value outside the enumeration. The switch has no default, so
    // compilers that check enum switches can warn when a new page lacks its case.
    return {};
}

} // namespace quillane
