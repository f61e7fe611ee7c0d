#pragma once

#include "core/config.h"
#include "core/media/media_info_report.h"
#include "frontend_desktop/navigation/tabs/base_tab.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillane {

class MultiTabbedTabWidget;

// What sets the audio and the subtitle pages apart where they choose their track.
struct TrackKind {
    std::vector<MediaInfoTrack> MediaInfoReport::*tracks;
    // TrackSelectorDialog's track type: "audio" or "text".
    QString selector_type;
    // "audio" or "subtitle", as the messages name the tracks.
    QString noun;
    // Whether the file is a container whose tracks are picked out by id.
    bool (*is_container)(const QString& file_path);
    // The id the page stands for when the user picks none.
    std::optional<int> (*automatic_track_id)(const MediaInfoReport& report,
                                             const QString& file_path);
    // Why a file of a kind MediaInfo does not read holds no track (empty: no more to say).
    QString (*why_no_track)(const QString& file_path) = nullptr;
};

// Where a kind of page keeps its preset titles in the configuration.
struct PresetTitleStore {
    QStringList (Config::*titles)() const;
    bool (Config::*add)(const QString& title);
    bool (Config::*remove)(const QString& title);
};

// A page that stands for one audio or subtitle track of one file: a plain file, or one chosen
// track of a container. It decides which track that is (asking the user when a container holds
// several), pre-fills language, title and Default from it, and offers the preset titles.
template <class State> class TrackTabOf : public BaseTabOf<State> {
public:
    // The MediaInfo ID of the track the page stands for. Cleared whenever the page takes a file;
    // set by the tree loader or by the video import; reset_tab leaves it.
    std::optional<int> selected_track_id;

    bool is_tab_ready() const override;
    void _handle_dropped_file(const QStringList& paths) override;
    // A queued job's track back on the page: its file is inspected again (standing for the
    // stored track, so no track is asked for), then the stored values replace the file's.
    void load_state(const State& state);

    // Refills the title list from the configuration, keeping the current title.
    void _populate_preset_titles();
    void _context_menu_requested(const QPoint& pos);
    void _add_title_to_presets(const QString& title);
    void _remove_title_from_presets(const QString& title);

protected:
    TrackTabOf(const TrackKind& kind, const PresetTitleStore& presets,
               const QString& file_dialog_filters, const QStringList& dnd_extensions,
               QWidget* parent);

    bool _input_is_container() const;

    void _load_media_info_into_tree(const MediaInfoReport& media_info) override;
    void _load_language(const MediaInfoReport& media_info) override;
    void _load_title(const MediaInfoReport& media_info) override;
    void _load_default_flag(const MediaInfoReport& media_info) override;
    // The fields that only one kind of page has (delay for audio, Forced for subtitles).
    virtual void _apply_own_fields(const State& state) = 0;

    // What the file suggests for the chosen track (core/prefill); the loaders copy it into the
    // fields. Empty while no file is taken and after a refused one.
    std::optional<State> _prefilled;

private:
    // The track to show: the selected one, or the user's pick of a container's several, or the
    // first. Nothing when the file has no such track or the user cancelled the pick.
    std::optional<const MediaInfoTrack*> _choose_track(const MediaInfoReport& media_info);
    void _reject_file();

    TrackKind _kind;
    PresetTitleStore _presets;
};

// The exported state of every page of the container in tab order; pages that export nothing
// are left out.
template <class State>
std::vector<State> export_all_track_states(const MultiTabbedTabWidget& container);

// Replaces the container's pages with one page per stored state (a queued job's tracks), each
// taking its file as a drop would and then the state's own values (State's page: load_state).
template <class State>
void load_track_states(MultiTabbedTabWidget& container, const std::vector<State>& states);

// Replaces the container's pages with one page per track of the video file whose ID is listed,
// in report order. Each page takes the file as if dropped and then stands for its track.
template <class State>
void import_video_tracks(MultiTabbedTabWidget& container, const std::vector<MediaInfoTrack>& tracks,
                         const QString& file_path, const QList<int>& selected_track_ids);

} // namespace quillane
