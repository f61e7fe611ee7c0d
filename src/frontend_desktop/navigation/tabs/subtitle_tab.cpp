/*
 * Supplies what the shared track page needs to stand for subtitles: how to find text tracks in a
 * report and which configuration methods hold the subtitle titles. Once the base has filled
 * _prefilled from a report, the flag loader here copies its values into the checkboxes.
 * export_state goes the other way and gathers the fields into a SubtitleState.
 */
#include "frontend_desktop/navigation/tabs/subtitle_tab.h"

#include "core/media/own_text_track.h"
#include "core/prefill/track_prefill.h"
#include "frontend_desktop/widgets/language_combo_box.h"

#include <QCheckBox>

namespace quillane {

namespace {
const TrackKind TEXT_TRACKS{.tracks = &MediaInfoReport::text_tracks,
                            .selector_type = QStringLiteral("text"),
                            .noun = QStringLiteral("subtitle"),
                            .is_container = &is_subtitle_container,
                            .automatic_track_id = &automatic_subtitle_track_id,
                            .why_no_track = &own_text_track_problem};

const PresetTitleStore SUBTITLE_PRESETS{.titles = &Config::subtitle_preset_titles,
                                        .add = &Config::add_subtitle_preset_title,
                                        .remove = &Config::remove_subtitle_preset_title};
} // namespace

SubtitleTab::SubtitleTab(QWidget* parent)
    : TrackTabOf(TEXT_TRACKS, SUBTITLE_PRESETS, FILE_DIALOG_FILTER, DND_EXTENSIONS, parent) {
    hearing_impaired_checkbox->show();
}

std::optional<SubtitleState> SubtitleTab::export_state() const {
    // A blank input path exports nothing, and export_all_track_states then leaves the page out.
    if (!is_tab_ready())
        return std::nullopt;
    return SubtitleState{.input_file = input_entry->toPlainText().trimmed(),
                         .language = current_language(*lang_combo),
                         .title = title_combo->currentText().trimmed(),
                         .default_ = default_checkbox->isChecked(),
                         .forced = forced_checkbox->isChecked(),
                         .track_id = selected_track_id,
                         .hearing_impaired = hearing_impaired_checkbox->isChecked()};
}

void SubtitleTab::_load_forced_flag(const MediaInfoReport&) {
    // Empty after a refused file, whose boxes _reject_file has already unchecked.
    if (!_prefilled)
        return;
    forced_checkbox->setChecked(_prefilled->forced);
    hearing_impaired_checkbox->setChecked(_prefilled->hearing_impaired);
}

// Runs last in load_state's callback, so the stored flags win over those _load_forced_flag took
// from the file.
void SubtitleTab::_apply_own_fields(const SubtitleState& state) {
    forced_checkbox->setChecked(state.forced);
    hearing_impaired_checkbox->setChecked(state.hearing_impaired);
}

} // namespace quillane
