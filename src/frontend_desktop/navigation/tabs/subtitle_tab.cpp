#include "frontend_desktop/navigation/tabs/subtitle_tab.h"

#include "core/media/media_flags.h"
#include "frontend_desktop/widgets/language_combo_box.h"

#include <QCheckBox>
#include <QFileInfo>

namespace quillane {

namespace {
const TrackKind TEXT_TRACKS{.tracks = &MediaInfoReport::text_tracks,
                            .selector_type = QStringLiteral("text"),
                            .noun = QStringLiteral("subtitle"),
                            .container_suffixes = {QStringLiteral("mp4"), QStringLiteral("m4v")},
                            .single_stream_files_get_id = false};

const PresetTitleStore SUBTITLE_PRESETS{.titles = &Config::subtitle_preset_titles,
                                        .add = &Config::add_subtitle_preset_title,
                                        .remove = &Config::remove_subtitle_preset_title};
} // namespace

SubtitleTab::SubtitleTab(QWidget* parent)
    : TrackTabOf(TEXT_TRACKS, SUBTITLE_PRESETS, FILE_DIALOG_FILTER, DND_EXTENSIONS, parent) {}

std::optional<SubtitleState> SubtitleTab::export_state() const {
    if (!is_tab_ready())
        return std::nullopt;
    return SubtitleState{.input_file = input_entry->toPlainText().trimmed(),
                         .language = current_language(*lang_combo),
                         .title = title_combo->currentText().trimmed(),
                         .default_ = default_checkbox->isChecked(),
                         .forced = forced_checkbox->isChecked(),
                         .track_id = selected_track_id};
}

void SubtitleTab::_load_forced_flag(const MediaInfoReport& media_info) {
    if (_file_rejected())
        return;
    const MediaInfoTrack* track = _chosen_track(media_info);
    bool forced = track && media_flag_set(*track, QStringLiteral("forced"));
    if (!forced && !_input_is_container()) {
        const QString name = QFileInfo(input_entry->toPlainText().trimmed()).fileName().toLower();
        forced = name.contains(QLatin1String("forced")) || name.contains(QLatin1String("foreign"));
    }
    forced_checkbox->setChecked(forced);
}

void SubtitleTab::_apply_own_fields(const SubtitleState& state) {
    forced_checkbox->setChecked(state.forced);
}

} // namespace quillane
