#pragma once

#include "core/media/media_info_report.h"

#include <QString>

#include <optional>

namespace quillane {

// OGM chapter text from a report's chapter menu; absent when the file has no chapters.
// The chapter component's failures reach the caller.
std::optional<QString> auto_gen_chapters(const MediaInfoReport& media_info);

// "Named", "Tagged", "Numbered" or "Numbered (first - last)"; absent when the file has no
// chapters or they cannot be classified.
std::optional<QString> determine_chapter_type(const MediaInfoReport& media_info);

} // namespace quillane
