#include "core/queue_store.h"

#include "core/errors.h"

namespace quillane {

namespace {
using nlohmann::ordered_json;

const ordered_json& field(const ordered_json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key))
        throw QuillaneError(
            QStringLiteral("Stored track is missing the key '%1'").arg(QString::fromLatin1(key)));
    return obj.at(key);
}

QString text_field(const ordered_json& obj, const char* key) {
    return QString::fromStdString(field(obj, key).get<std::string>());
}

const Language* language_field(const ordered_json& obj) {
    const ordered_json& v = field(obj, "language");
    if (v.is_null())
        return nullptr;
    const QString code = QString::fromStdString(v.get<std::string>());
    if (code.isEmpty())
        return nullptr;
    return &Language::from_part3(code);
}

std::optional<int> track_id_field(const ordered_json& obj) {
    const ordered_json& v = field(obj, "track_id");
    if (v.is_null())
        return std::nullopt;
    return v.get<int>();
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

bool present(const std::optional<ordered_json>& obj) {
    return obj && !obj->is_null() && !obj->empty();
}

MuxJob build_job(const QUuid& job_id, const StoredJobData& data) {
    MuxJob job;
    job.job_id = job_id;
    if (present(data.video_state)) {
        const ordered_json& v = *data.video_state;
        job.video = VideoState{text_field(v, "input_file"), language_field(v),
                               text_field(v, "title"), field(v, "delay_ms").get<int>()};
    }
    for (const ordered_json& a : data.audio_tracks) {
        job.audio_tracks.push_back(AudioState{
            text_field(a, "input_file"), language_field(a), text_field(a, "title"),
            field(a, "delay_ms").get<int>(), field(a, "default").get<bool>(), track_id_field(a)});
    }
    for (const ordered_json& s : data.subtitle_tracks) {
        job.subtitle_tracks.push_back(SubtitleState{
            text_field(s, "input_file"), language_field(s), text_field(s, "title"),
            field(s, "default").get<bool>(), field(s, "forced").get<bool>(), track_id_field(s)});
    }
    if (present(data.chapters)) {
        const ordered_json& c = field(*data.chapters, "chapters");
        job.chapters =
            ChapterState{c.is_null() ? std::nullopt
                                     : std::optional(QString::fromStdString(c.get<std::string>()))};
    }
    job.output_file = data.output_file;
    const auto status = job_status_from_name(data.status);
    if (!status)
        throw QuillaneError(QStringLiteral("Unknown stored job status '%1'").arg(data.status));
    job.status = *status;
    job.progress = 0.0;
    job.error_message = data.error_message;
    job.created_at = timestamp(data.created_at);
    job.started_at = optional_timestamp(data.started_at);
    job.completed_at = optional_timestamp(data.completed_at);
    return job;
}
} // namespace

MuxJob deserialize_job_data(const QUuid& job_id, const StoredJobData& data) {
    try {
        return build_job(job_id, data);
    } catch (const nlohmann::json::exception& e) {
        // Wrong JSON types (a number where text belongs, and so on).
        throw QuillaneError(QStringLiteral("Malformed stored job: %1").arg(e.what()));
    }
}

} // namespace quillane
