/*
 * Builds the one text that shows a whole job. Video, tracks, chapters and tags pass through their
 * to_dict() and dict_text as JSON, and the rest is inserted as plain text. Absent optional values
 * read "None".
 */
#include "core/payloads/mux_job.h"

namespace quillane {

namespace {
// dump() without an indent keeps the JSON on one line, and ordered_json leaves the keys in the
// order to_dict() inserted them.
QString dict_text(const nlohmann::ordered_json& d) {
    return QString::fromStdString(d.dump());
}

QString optional_time(const std::optional<LocalDateTime>& t) {
    return t ? t->to_text() : QStringLiteral("None");
}
} // namespace

QString MuxJob::to_text() const {
    QStringList audio;
    for (const auto& a : audio_tracks)
        audio << dict_text(a.to_dict());
    QStringList subs;
    for (const auto& s : subtitle_tracks)
        subs << dict_text(s.to_dict());
    // The first arg() call passes nine values for %1 to %9, the second four for %10 to %13, so
    // arguments must stay in marker order.
    return QStringLiteral("MuxJob(job_id=%1, video=%2, audio_tracks=[%3], subtitle_tracks=[%4], "
                          "chapters=%5, output_file=%6, status=%7, progress=%8, "
                          "error_message=%9, created_at=%10, started_at=%11, completed_at=%12, "
                          "tags=%13)")
        .arg(id_text(), video ? dict_text(video->to_dict()) : QStringLiteral("None"),
             audio.join(QStringLiteral(", ")), subs.join(QStringLiteral(", ")),
             chapters ? dict_text(chapters->to_dict()) : QStringLiteral("None"), output_file,
             job_status_name(status), QString::number(progress, 'f', 1),
             error_message ? *error_message : QStringLiteral("None"))
        .arg(created_at.to_text(), optional_time(started_at), optional_time(completed_at),
             tags ? dict_text(tags->to_dict()) : QStringLiteral("None"));
}

} // namespace quillane
