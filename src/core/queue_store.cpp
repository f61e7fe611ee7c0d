#include "core/queue_store.h"

#include "core/errors.h"

#include <cmath>
#include <limits>

namespace quillane {

namespace {

[[noreturn]] void bad_key(const char* key, const char* what) {
    throw QuillaneError(
        QStringLiteral("Stored track key '%1' %2").arg(QLatin1String(key), QLatin1String(what)));
}

const JsonScalar& field(const JsonFlatObject& obj, const char* key) {
    const JsonScalar* v = obj.find(key);
    if (!v)
        bad_key(key, "is missing");
    return *v;
}

QString text_field(const JsonFlatObject& obj, const char* key) {
    const JsonScalar& v = field(obj, key);
    if (v.kind != JsonScalar::Kind::Text)
        bad_key(key, "is not text");
    return v.text;
}

bool bool_field(const JsonFlatObject& obj, const char* key) {
    const JsonScalar& v = field(obj, key);
    if (v.kind != JsonScalar::Kind::Bool)
        bad_key(key, "is not true or false");
    return v.boolean;
}

int int_field(const JsonFlatObject& obj, const char* key) {
    const JsonScalar& v = field(obj, key);
    if (v.kind != JsonScalar::Kind::Number || v.number != std::trunc(v.number) ||
        std::abs(v.number) > std::numeric_limits<int>::max())
        bad_key(key, "is not a whole number");
    return static_cast<int>(v.number);
}

std::optional<int> track_id_field(const JsonFlatObject& obj) {
    if (field(obj, "track_id").kind == JsonScalar::Kind::Null)
        return std::nullopt;
    return int_field(obj, "track_id");
}

const Language* language_field(const JsonFlatObject& obj) {
    const JsonScalar& v = field(obj, "language");
    if (v.kind == JsonScalar::Kind::Null)
        return nullptr;
    const QString code = text_field(obj, "language");
    if (code.isEmpty())
        return nullptr;
    return &Language::from_part3(code);
}

LocalDateTime timestamp(const QString& text) {
    const auto t = LocalDateTime::parse(text);
    if (!t)
        throw QuillaneError(QStringLiteral("Invalid stored timestamp '%1'").arg(text));
    return *t;
}

std::optional<LocalDateTime> optional_timestamp(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return timestamp(*text);
}

bool present(const std::optional<JsonFlatObject>& obj) {
    return obj && !obj->members.empty();
}

} // namespace

MuxJob deserialize_job_data(const QUuid& job_id, const StoredJobData& data) {
    std::optional<VideoState> video;
    if (present(data.video_state)) {
        const JsonFlatObject& v = *data.video_state;
        video = VideoState{text_field(v, "input_file"), language_field(v), text_field(v, "title"),
                           int_field(v, "delay_ms")};
    }
    std::vector<AudioState> audio_tracks;
    audio_tracks.reserve(data.audio_tracks.size());
    for (const JsonFlatObject& a : data.audio_tracks) {
        audio_tracks.push_back(AudioState{text_field(a, "input_file"), language_field(a),
                                          text_field(a, "title"), int_field(a, "delay_ms"),
                                          bool_field(a, "default"), track_id_field(a)});
    }
    std::vector<SubtitleState> subtitle_tracks;
    subtitle_tracks.reserve(data.subtitle_tracks.size());
    for (const JsonFlatObject& s : data.subtitle_tracks) {
        subtitle_tracks.push_back(SubtitleState{text_field(s, "input_file"), language_field(s),
                                                text_field(s, "title"), bool_field(s, "default"),
                                                bool_field(s, "forced"), track_id_field(s)});
    }
    std::optional<ChapterState> chapters;
    if (present(data.chapters)) {
        const JsonFlatObject& c = *data.chapters;
        chapters = ChapterState{field(c, "chapters").kind == JsonScalar::Kind::Null
                                    ? std::nullopt
                                    : std::optional(text_field(c, "chapters"))};
    }
    const auto status = job_status_from_name(data.status);
    if (!status)
        throw QuillaneError(QStringLiteral("Unknown stored job status '%1'").arg(data.status));

    // Every field is given, so MuxJob's defaults (a new random id, the clock) are never
    // evaluated: both cost a system call per job.
    return MuxJob{.job_id = job_id,
                  .video = std::move(video),
                  .audio_tracks = std::move(audio_tracks),
                  .subtitle_tracks = std::move(subtitle_tracks),
                  .chapters = std::move(chapters),
                  .output_file = data.output_file,
                  .status = *status,
                  .progress = 0.0,
                  .error_message = data.error_message,
                  .created_at = timestamp(data.created_at),
                  .started_at = optional_timestamp(data.started_at),
                  .completed_at = optional_timestamp(data.completed_at)};
}

} // namespace quillane
