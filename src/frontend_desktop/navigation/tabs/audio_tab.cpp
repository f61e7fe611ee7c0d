/*
 * Supplies the shared track page with what is particular to audio: where the report keeps its
 * tracks, which files count as containers, how a track is picked automatically and where preset
 * titles are stored. Beyond that it handles the delay and turns the controls into an AudioState.
 */
#include "frontend_desktop/navigation/tabs/audio_tab.h"

#include "core/prefill/track_prefill.h"
#include "frontend_desktop/widgets/language_combo_box.h"

#include <QCheckBox>
#include <QSpinBox>

namespace quillane {

namespace {
const TrackKind AUDIO_TRACKS{.tracks = &MediaInfoReport::audio_tracks,
                             .selector_type = QStringLiteral("audio"),
                             .noun = QStringLiteral("audio"),
                             .is_container = &is_audio_container,
                             .automatic_track_id = &automatic_audio_track_id};

const PresetTitleStore AUDIO_PRESETS{.titles = &Config::audio_preset_titles,
                                     .add = &Config::add_audio_preset_title,
                                     .remove = &Config::remove_audio_preset_title};

} // namespace

AudioTab::AudioTab(QWidget* parent)
    : TrackTabOf(AUDIO_TRACKS, AUDIO_PRESETS, FILE_DIALOG_FILTER, DND_EXTENSIONS, parent) {
    // The exported audio state takes no forced flag, so the box built by the base is hidden.
    forced_checkbox->hide();
}

std::optional<AudioState> AudioTab::export_state() const {
    // An empty result tells the caller that this page has no usable track at the moment.
    if (!is_tab_ready())
        return std::nullopt;
    return AudioState{.input_file = input_entry->toPlainText().trimmed(),
                      .language = current_language(*lang_combo),
                      .title = title_combo->currentText().trimmed(),
                      .delay_ms = delay_spinbox->value(),
                      .default_ = default_checkbox->isChecked(),
                      .track_id = selected_track_id};
}

void AudioTab::_load_delay(const MediaInfoReport&, const QString&) {
    // Both arguments go unused because the prefill already holds the delay. Without a prefill the
    // box keeps its value.
    if (_prefilled)
        delay_spinbox->setValue(_prefilled->delay_ms);
}

void AudioTab::_apply_own_fields(const AudioState& state) {
    delay_spinbox->setValue(state.delay_ms);
}

} // namespace quillane
