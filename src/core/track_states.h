#pragma once

#include "core/media/language.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillane {

// Immutable value records that the input pages export; a changed track is a new record.
// language == nullptr means "no language".

struct VideoState {
    QString input_file;
    const Language* language = nullptr;
    QString title;
    int delay_ms = 0;

    nlohmann::ordered_json to_dict() const;
};

struct AudioState {
    QString input_file;
    const Language* language = nullptr;
    QString title;
    int delay_ms = 0;
    bool default_ = false; // "default" in the dictionary form
    std::optional<int> track_id;

    nlohmann::ordered_json to_dict() const;
};

struct SubtitleState {
    QString input_file;
    const Language* language = nullptr;
    QString title;
    bool default_ = false;
    bool forced = false;
    std::optional<int> track_id;
    // Written for viewers who cannot hear the sound (SDH): speakers and sounds are named too.
    bool hearing_impaired = false;

    nlohmann::ordered_json to_dict() const;
};

struct ChapterState {
    std::optional<QString> chapters;

    bool has_chapters() const { return chapters && !chapters->isEmpty(); }
    nlohmann::ordered_json to_dict() const;
};

} // namespace quillane
