/*
 * Maps each page of the main window to a class name and a function that builds its widget. Looking
 * a page up builds nothing; the widget is made when the caller runs create, and the parent passed
 * there owns it.
 */
#include "frontend_desktop/tab_registry.h"

#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/settings_tab.h"
#include "frontend_desktop/navigation/tabs/tags_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"

namespace quillane {

namespace {
// Shared by the lookup and is_settings_page(), so the two cannot drift apart.
const QString SETTINGS_TAB_CLASS = QStringLiteral("SettingsTab");
} // namespace

TabWidgetClass get_tab_widget_class(Tabs tab) {
    switch (tab) {
    case Tabs::Video:
        return {QStringLiteral("VideoTab"), [](QWidget* parent) { return new VideoTab(parent); }};
    case Tabs::Audio:
        return {QStringLiteral("MultiAudioTab"),
                [](QWidget* parent) { return new MultiAudioTab(parent); }};
    case Tabs::Subtitles:
        return {QStringLiteral("MultiSubtitleTab"),
                [](QWidget* parent) { return new MultiSubtitleTab(parent); }};
    case Tabs::Chapters:
        return {QStringLiteral("ChapterTab"),
                [](QWidget* parent) { return new ChapterTab(parent); }};
    case Tabs::Tags:
        return {QStringLiteral("TagsTab"), [](QWidget* parent) { return new TagsTab(parent); }};
    case Tabs::Output:
        return {QStringLiteral("OutputTab"), [](QWidget* parent) { return new OutputTab(parent); }};
    case Tabs::Settings:
        return {SETTINGS_TAB_CLASS, [](QWidget* parent) { return new SettingsTab(parent); }};
    }
    // Reached only for a value outside the enumeration. The name is then empty and create holds no
    // function; calling it would throw std::bad_function_call.
    return {};
}

// Compares names, since std::function objects cannot be compared with each other.
bool is_settings_page(const TabWidgetClass& page_class) {
    return page_class.class_name == SETTINGS_TAB_CLASS;
}

} // namespace quillane
