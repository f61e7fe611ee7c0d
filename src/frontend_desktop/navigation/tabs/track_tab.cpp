/*
 * Holds the behaviour shared by audio and subtitle pages, and functions that export, restore or
 * import a whole container of them. When a report arrives, _load_media_info_into_tree settles
 * which track the page stands for and stores its suggestions in _prefilled, from which the loaders
 * then fill the fields. An id already in selected_track_id by that time keeps the user from being
 * asked, and both load_state and import_video_tracks rely on this. Changes to preset titles go
 * through a global signal, so that all open pages refill their lists.
 */
#include "frontend_desktop/navigation/tabs/track_tab.h"

#include "core/prefill/track_prefill.h"
#include "core/track_states.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/widgets/language_combo_box.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/track_selector_dialog.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <memory>

namespace quillane {

namespace {
// "audio" becomes "Audio"; an empty word stays empty.
QString capitalized(const QString& word) {
    return word.left(1).toUpper() + word.mid(1);
}
} // namespace

template <class State>
TrackTabOf<State>::TrackTabOf(const TrackKind& kind, const PresetTitleStore& presets,
                              const QString& file_dialog_filters, const QStringList& dnd_extensions,
                              QWidget* parent)
    : BaseTabOf<State>(file_dialog_filters, dnd_extensions, parent), _kind(kind),
      _presets(presets) {
    // The base class depends on State, so its members are found only through this-> or a qualified
    // name, here and in the methods below.
    CustomComboBox* combo = this->title_combo;
    combo->setToolTip(QStringLiteral("Right-click for more options"));
    // The box's line edit passes right-clicks on to the box.
    combo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(combo, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& pos) { _context_menu_requested(pos); });
    // The signal names no kind of page, so audio and subtitle pages both refill, each from its own
    // store.
    QObject::connect(&GSigs(), &GlobalSignals::preset_titles_updated, this,
                     [this] { _populate_preset_titles(); });
    _populate_preset_titles();
}

template <class State> bool TrackTabOf<State>::is_tab_ready() const {
    return !this->input_entry->toPlainText().trimmed().isEmpty();
}

template <class State> void TrackTabOf<State>::_handle_dropped_file(const QStringList& paths) {
    // Ids belong to one file: an id left from the previous file would suppress the track dialog
    // and could pick the wrong track.
    selected_track_id.reset();
    BaseTabOf<State>::_handle_dropped_file(paths);
}

template <class State> void TrackTabOf<State>::load_state(const State& state) {
    // Set before loading, so that _choose_track finds an id and opens no dialog.
    selected_track_id = state.track_id;
    // The callback runs after this call may have returned, so it holds its own copy of the state.
    this->_load_file_then(state.input_file, [this, state] {
        select_language(*this->lang_combo, state.language);
        this->title_combo->setEditText(state.title);
        this->default_checkbox->setChecked(state.default_);
        // Set again because loading can change it: a state stored without an id would otherwise
        // end up with the automatic one.
        selected_track_id = state.track_id;
        _apply_own_fields(state);
    });
}

template <class State> void TrackTabOf<State>::_populate_preset_titles() {
    CustomComboBox* combo = this->title_combo;
    // clear() also empties the edit line, so the text is saved first and put back below.
    const QString current = combo->currentText();
    combo->clear();
    // The blank entry comes first and becomes current, which is already right when there was no
    // title.
    combo->addItem(QString());
    combo->addItems((Conf().*_presets.titles)());
    if (current.isEmpty())
        return;
    // Case counts: with "Main" in the list, a typed "main" is no match and goes back as free text,
    // unchanged.
    const int index = combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(current);
}

template <class State> void TrackTabOf<State>::_context_menu_requested(const QPoint& pos) {
    BaseTab::_show_title_context_menu(
        this, this->title_combo, pos, (Conf().*_presets.titles)(),
        [this](const QString& title) { _remove_title_from_presets(title); },
        [this](const QString& title) { _add_title_to_presets(title); });
}

template <class State> void TrackTabOf<State>::_add_title_to_presets(const QString& title) {
    // The page does not refill its own list here; the signal reaches it along with the others, and
    // is sent only when the configuration returns true.
    if ((Conf().*_presets.add)(title))
        emit GSigs().preset_titles_updated();
}

template <class State> void TrackTabOf<State>::_remove_title_from_presets(const QString& title) {
    if ((Conf().*_presets.remove)(title))
        emit GSigs().preset_titles_updated();
}

template <class State> bool TrackTabOf<State>::_input_is_container() const {
    return _kind.is_container(this->input_entry->toPlainText().trimmed());
}

template <class State>
void TrackTabOf<State>::_load_media_info_into_tree(const MediaInfoReport& media_info) {
    // Cleared first, so that after a refused file the loaders find nothing and leave the fields
    // alone.
    _prefilled.reset();
    this->media_info_tree->clear();
    const std::optional<const MediaInfoTrack*> shown = _choose_track(media_info);
    if (!shown) {
        // A file without a fitting track and a cancelled dialog end the same way.
        _reject_file();
        return;
    }
    this->_fill_tree_from_track(*shown);
    // Must follow _choose_track, which may just have set the id passed here.
    _prefilled = prefill_track_state<State>(media_info, this->input_entry->toPlainText().trimmed(),
                                            selected_track_id);
}

template <class State>
std::optional<const MediaInfoTrack*>
TrackTabOf<State>::_choose_track(const MediaInfoReport& media_info) {
    const std::vector<MediaInfoTrack>& tracks = media_info.*(_kind.tracks);
    if (tracks.empty()) {
        this->media_info_tree->addTopLevelItem(
            new QTreeWidgetItem({QStringLiteral("No %1 track found").arg(_kind.noun), QString()}));
        QString text =
            QStringLiteral("The selected file does not contain any %1 tracks.").arg(_kind.noun);
        // why_no_track is optional in TrackKind and may be null.
        const QString why = _kind.why_no_track
                                ? _kind.why_no_track(this->input_entry->toPlainText().trimmed())
                                : QString();
        if (!why.isEmpty())
            text += QStringLiteral("\n\n") + why;
        this->_show_message(QMessageBox::Warning,
                            QStringLiteral("No %1 Track Found").arg(capitalized(_kind.noun)), text);
        return std::nullopt;
    }
    const bool container = _input_is_container();
    // The user is asked only if no id is set, the file is a container and it has several tracks. A
    // container with two tracks opens the dialog; one with a single track, or a plain file, goes
    // to the automatic id below.
    if (!selected_track_id && container && tracks.size() > 1) {
        const QString path = this->input_entry->toPlainText().trimmed();
        // Owned here, so the dialog is gone when the method returns instead of living on as a
        // child of the page.
        std::unique_ptr<TrackSelectorDialog> dialog;
        try {
            dialog = std::make_unique<TrackSelectorDialog>(path, _kind.selector_type, this);
        } catch (const std::exception&) {
            // The file went away since it was inspected: list the tracks of its report.
            dialog =
                std::make_unique<TrackSelectorDialog>(path, media_info, _kind.selector_type, this);
        }
        if (this->_exec_dialog(*dialog) != QDialog::Accepted)
            return std::nullopt;
        selected_track_id = dialog->get_selected_track_id();
    } else if (!selected_track_id) {
        selected_track_id =
            _kind.automatic_track_id(media_info, this->input_entry->toPlainText().trimmed());
    }
    // An id the report does not list falls back to the first track for display, while
    // selected_track_id keeps its value. The pointer leads into the report, so it must not be kept
    // longer than media_info.
    const MediaInfoTrack* chosen = track_with_id(tracks, selected_track_id);
    return chosen ? chosen : &tracks.front();
}

// reset_tab leaves selected_track_id as it is, so the id is cleared separately, together with the
// flags.
template <class State> void TrackTabOf<State>::_reject_file() {
    this->reset_tab();
    selected_track_id.reset();
    this->default_checkbox->setChecked(false);
    this->forced_checkbox->setChecked(false);
    this->hearing_impaired_checkbox->setChecked(false);
}

template <class State> void TrackTabOf<State>::_load_language(const MediaInfoReport&) {
    if (_prefilled)
        select_language(*this->lang_combo, _prefilled->language);
}

template <class State> void TrackTabOf<State>::_load_title(const MediaInfoReport&) {
    if (_prefilled)
        this->title_combo->setEditText(_prefilled->title);
}

template <class State> void TrackTabOf<State>::_load_default_flag(const MediaInfoReport&) {
    // A stored track brings its own flag; taking the file's first would take the flag away
    // from the container's other pages.
    if (!_prefilled || this->_loading_stored_state())
        return;
    // Turning it on takes the flag away from the container's other pages.
    this->default_checkbox->setChecked(_prefilled->default_);
}

template <class State>
std::vector<State> export_all_track_states(const MultiTabbedTabWidget& container) {
    std::vector<State> states;
    for (QWidget* widget : container.get_all_tab_widgets()) {
        // A widget that is no page for this State is passed over.
        if (auto* page = dynamic_cast<BaseTabOf<State>*>(widget)) {
            if (std::optional<State> state = page->export_state())
                states.push_back(std::move(*state));
        }
    }
    return states;
}

template <class State>
void load_track_states(MultiTabbedTabWidget& container, const std::vector<State>& states) {
    // One page remains after the reset and takes the first state; further states add tabs, so
    // three states add two. An empty list leaves the single page.
    container.reset_to_single_tab();
    for (size_t k = 0; k < states.size(); ++k) {
        QWidget* widget =
            k == 0 ? container.get_all_tab_widgets().front() : container.add_new_tab();
        if (auto* page = dynamic_cast<TrackTabOf<State>*>(widget))
            page->load_state(states[k]);
    }
}

template <class State>
void import_video_tracks(MultiTabbedTabWidget& container, const std::vector<MediaInfoTrack>& tracks,
                         const QString& file_path, const QList<int>& selected_track_ids) {
    // The ids are gathered before the container is touched, so a selection that matches no track
    // leaves the existing pages in place. Report order wins over the order of selection: tracks 1,
    // 2, 3 with 3 and 2 selected give 2, then 3.
    std::vector<int> ids;
    for (const MediaInfoTrack& track : tracks) {
        const std::optional<int> id = track.track_id();
        if (id && selected_track_ids.contains(*id))
            ids.push_back(*id);
    }
    if (ids.empty())
        return;
    container.reset_to_single_tab();
    for (size_t k = 0; k < ids.size(); ++k) {
        QWidget* widget =
            k == 0 ? container.get_all_tab_widgets().front() : container.add_new_tab();
        auto* page = dynamic_cast<TrackTabOf<State>*>(widget);
        if (!page)
            continue;
        // The drop has to come before the id is set, because _handle_dropped_file clears it.
        page->_handle_dropped_file({file_path});
        // The report arrives later, on this thread: its tree loader then shows this track.
        page->selected_track_id = ids[k];
    }
}

// The template bodies are in this source file, so other files can link only to the instances
// listed here; a further State type needs its own lines.
template class TrackTabOf<AudioState>;
template class TrackTabOf<SubtitleState>;
template std::vector<AudioState> export_all_track_states(const MultiTabbedTabWidget&);
template std::vector<SubtitleState> export_all_track_states(const MultiTabbedTabWidget&);
template void load_track_states(MultiTabbedTabWidget&, const std::vector<AudioState>&);
template void load_track_states(MultiTabbedTabWidget&, const std::vector<SubtitleState>&);
// State occurs in no parameter of import_video_tracks, so it cannot be deduced and is spelled out.
template void import_video_tracks<AudioState>(MultiTabbedTabWidget&,
                                              const std::vector<MediaInfoTrack>&, const QString&,
                                              const QList<int>&);
template void import_video_tracks<SubtitleState>(MultiTabbedTabWidget&,
                                                 const std::vector<MediaInfoTrack>&, const QString&,
                                                 const QList<int>&);

} // namespace quillane
