#include "core/mux/mp4box_arguments.h"

#include "core/errors.h"
#include "core/media/avi_track_ids.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quillane {

namespace {
QString language_option(const Language* language) {
    return QStringLiteral(":lang=") + (language ? language->part3_text() : QString());
}

QString name_option(const QString& title, const NameFileWriter& write_name_file) {
    if (!title.contains(QLatin1Char(':')))
        return QStringLiteral(":name=") + title;
    return QStringLiteral(":name=file://") + QDir::fromNativeSeparators(write_name_file(title));
}

QString delay_option(int delay_ms) {
    return delay_ms == 0 ? QString() : QStringLiteral(":delay=%1").arg(delay_ms);
}

// Marks the default track of a group as the enabled one and the others as disabled; a group
// without a default track keeps MP4Box's own choice.
QString group_option(bool is_default, bool group_has_default, int group) {
    if (is_default)
        return QStringLiteral(":tkhd=3:group=%1").arg(group);
    if (group_has_default)
        return QStringLiteral(":tkhd=0:group=%1").arg(group);
    return QString();
}

QString subtitle_selector(const SubtitleState& subtitle) {
    const QString suffix = QFileInfo(subtitle.input_file).suffix().toLower();
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v"))
        return subtitle.track_id ? QStringLiteral("#%1").arg(*subtitle.track_id)
                                 : QStringLiteral("#text");
    if (suffix == QLatin1String("srt") || suffix == QLatin1String("ttxt"))
        return QStringLiteral(":fmt=") + suffix;
    return QString();
}

// MP4Box's own number for an audio track picked out of a file by the MediaInfo ID the job holds;
// the two agree but for AVI.
QString audio_selector(const AudioState& audio) {
    if (!audio.track_id)
        return QStringLiteral("#audio");
    if (QFileInfo(audio.input_file).suffix().toLower() != QLatin1String("avi"))
        return QStringLiteral("#%1").arg(*audio.track_id);
    const std::optional<int> id = avi_mp4box_audio_id(audio.input_file, *audio.track_id);
    if (!id)
        throw QuillaneError(QStringLiteral("%1 has no audio stream %2 that MP4Box can take")
                                .arg(audio.input_file)
                                .arg(*audio.track_id));
    return QStringLiteral("#%1").arg(*id);
}

template <typename State> bool any_default(const std::vector<State>& tracks) {
    return std::any_of(tracks.begin(), tracks.end(), [](const State& t) { return t.default_; });
}

QByteArray characteristic_box(const char* characteristic) {
    const QByteArray text(characteristic);
    QByteArray box;
    const quint32 size = quint32(8 + text.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        box.append(char((size >> shift) & 0xFF));
    return box + "tagc" + text;
}

// What players read as "subtitles for the deaf and hard of hearing": two characteristics in the
// track's user data. MP4Box keeps only the last -udta of one type per track, so both boxes go
// in one serialized run.
QStringList hearing_impaired_udta(int track_id) {
    static const QByteArray boxes =
        characteristic_box("public.accessibility.transcribes-spoken-dialog") +
        characteristic_box("public.accessibility.describes-music-and-sound");
    return {QStringLiteral("-udta"), QStringLiteral("%1:type=tagc:box=base64,%2")
                                         .arg(track_id)
                                         .arg(QString::fromLatin1(boxes.toBase64()))};
}

bool any_hearing_impaired(const std::vector<SubtitleState>& subtitles) {
    return std::any_of(subtitles.begin(), subtitles.end(),
                       [](const SubtitleState& s) { return s.hearing_impaired; });
}
} // namespace

QStringList build_mp4box_arguments(const MuxJob& job, const QString& chapter_file,
                                   const NameFileWriter& write_name_file,
                                   const QString& tags_file) {
    QStringList args;
    // -udta names a track by its ID in the output. MP4Box keeps a source MP4's track IDs unless
    // told not to; numbered in the order of the inputs, the IDs are known before the run.
    const bool numbered = any_hearing_impaired(job.subtitle_tracks);
    const QString id_option = numbered ? QStringLiteral(":ID=-1") : QString();
    QStringList characteristics;
    if (job.video) {
        const VideoState& video = *job.video;
        args << QStringLiteral("-add")
             << video.input_file + QStringLiteral("#video") + language_option(video.language) +
                    name_option(video.title, write_name_file) + delay_option(video.delay_ms) +
                    id_option;
    }
    const bool audio_default = any_default(job.audio_tracks);
    for (const AudioState& audio : job.audio_tracks) {
        args << QStringLiteral("-add")
             << audio.input_file + audio_selector(audio) + language_option(audio.language) +
                    name_option(audio.title, write_name_file) + delay_option(audio.delay_ms) +
                    group_option(audio.default_, audio_default, 1) + id_option;
    }
    const bool subtitle_default = any_default(job.subtitle_tracks);
    for (const SubtitleState& subtitle : job.subtitle_tracks) {
        args << QStringLiteral("-add")
             << subtitle.input_file + subtitle_selector(subtitle) +
                    language_option(subtitle.language) +
                    name_option(subtitle.title, write_name_file) +
                    group_option(subtitle.default_, subtitle_default, 2) +
                    (subtitle.forced ? QStringLiteral(":txtflags=0xC0000000") : QString()) +
                    id_option;
        if (subtitle.hearing_impaired)
            characteristics << hearing_impaired_udta(int(args.size() / 2));
    }
    args << characteristics;
    if (!chapter_file.isEmpty())
        args << QStringLiteral("-chap") << chapter_file;
    if (!tags_file.isEmpty())
        args << QStringLiteral("-itags") << tags_file;
    args << QStringLiteral("-hdr") << QStringLiteral("none") << QStringLiteral("-proglf")
         << QStringLiteral("-new") << job.output_file;
    return args;
}

} // namespace quillane
