#include "frontend_desktop/navigation/tabs/audio_tab.h"

#include "frontend_desktop/widgets/language_combo_box.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSpinBox>

namespace quillane {

namespace {
const TrackKind AUDIO_TRACKS{.tracks = &MediaInfoReport::audio_tracks,
                             .selector_type = QStringLiteral("audio"),
                             .noun = QStringLiteral("audio"),
                             .container_suffixes = {QStringLiteral("mp4"), QStringLiteral("m4a")},
                             .single_stream_files_get_id = true};

const PresetTitleStore AUDIO_PRESETS{.titles = &Config::audio_preset_titles,
                                     .add = &Config::add_audio_preset_title,
                                     .remove = &Config::remove_audio_preset_title};

int stream_count(const MediaInfoReport& media_info) {
    if (media_info.general_tracks.empty())
        return 0;
    const MediaInfoTrack& general = media_info.general_tracks.front();
    int count = 0;
    for (const char* key : {"count_of_video_streams", "count_of_audio_streams",
                            "count_of_text_streams", "count_of_menu_streams"}) {
        count += general.get_int(QLatin1String(key)).value_or(0);
    }
    return count;
}
} // namespace

int delay_from_file_name(const QString& file_path) {
    static const QRegularExpression pattern(QStringLiteral("DELAY[_\\s]+(-?\\d+)ms"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = QFileInfo(file_path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QRegularExpressionMatch match = pattern.match(dot < 0 ? name : name.left(dot));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

AudioTab::AudioTab(QWidget* parent)
    : TrackTabOf(AUDIO_TRACKS, AUDIO_PRESETS, FILE_DIALOG_FILTER, DND_EXTENSIONS, parent) {
    forced_checkbox->hide();
}

std::optional<AudioState> AudioTab::export_state() const {
    if (!is_tab_ready())
        return std::nullopt;
    return AudioState{.input_file = input_entry->toPlainText().trimmed(),
                      .language = current_language(*lang_combo),
                      .title = title_combo->currentText().trimmed(),
                      .delay_ms = delay_spinbox->value(),
                      .default_ = default_checkbox->isChecked(),
                      .track_id = selected_track_id};
}

void AudioTab::_load_delay(const MediaInfoReport& media_info, const QString& file_path) {
    if (_file_rejected())
        return;
    const int streams = stream_count(media_info);
    int delay = 0;
    if (streams == 1) {
        delay = delay_from_file_name(file_path);
    } else if (const MediaInfoTrack* track = _chosen_track(media_info); streams > 1 && track) {
        delay = _delay_from_track(*track);
    }
    delay_spinbox->setValue(delay);
}

void AudioTab::_apply_own_fields(const AudioState& state) {
    delay_spinbox->setValue(state.delay_ms);
}

} // namespace quillane
