/*
 * Turns the track records into JSON objects, with small helpers that write absent languages and
 * numbers as null. Since ordered_json keeps insertion order, the order of the assignments is the
 * order of the keys in the output.
 */
#include "core/track_states.h"

namespace quillane {

namespace {
using nlohmann::ordered_json;

// toStdString gives UTF-8, the encoding nlohmann::json expects in its strings.
ordered_json text(const QString& s) {
    return s.toStdString();
}

ordered_json language_code(const Language* language) {
    return language ? ordered_json(language->part3.c_str()) : ordered_json(nullptr);
}

// A track id of 0 is written as 0; null is kept for an absent one.
ordered_json optional_int(const std::optional<int>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}
} // namespace

ordered_json VideoState::to_dict() const {
    ordered_json d;
    d["input_file"] = text(input_file);
    d["language"] = language_code(language);
    d["title"] = text(title);
    d["delay_ms"] = delay_ms;
    return d;
}

ordered_json AudioState::to_dict() const {
    ordered_json d;
    d["input_file"] = text(input_file);
    d["language"] = language_code(language);
    d["title"] = text(title);
    d["delay_ms"] = delay_ms;
    d["default"] = default_;
    d["track_id"] = optional_int(track_id);
    return d;
}

ordered_json SubtitleState::to_dict() const {
    ordered_json d;
    d["input_file"] = text(input_file);
    d["language"] = language_code(language);
    d["title"] = text(title);
    d["default"] = default_;
    d["forced"] = forced;
    d["track_id"] = optional_int(track_id);
    // Only when set: rows of versions that did not know the flag read as not set.
    if (hearing_impaired)
        d["hearing_impaired"] = true;
    return d;
}

ordered_json ChapterState::to_dict() const {
    ordered_json d;
    // Absent chapters become null and an empty text stays "", although has_chapters() is false for
    // both.
    d["chapters"] = chapters ? text(*chapters) : ordered_json(nullptr);
    return d;
}

} // namespace quillane
