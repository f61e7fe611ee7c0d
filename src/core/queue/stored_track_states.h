#pragma once

#include "core/track_states.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quillane {

// Reading back the JSON form of the track states (to_dict) that the queue database stores.
// Keys may come in any order and unknown keys are ignored, but every key of the state's kind
// must be there; a language is looked up with Language::from_part3. Errors throw QuillaneError
// (LanguageNotFoundError for an unknown code).

// Absent for JSON null or an empty object.
std::optional<VideoState> read_stored_video_state(std::string_view json);
std::optional<ChapterState> read_stored_chapter_state(std::string_view json);
// Arrays of state objects.
std::vector<AudioState> read_stored_audio_states(std::string_view json);
std::vector<SubtitleState> read_stored_subtitle_states(std::string_view json);

} // namespace quillane
