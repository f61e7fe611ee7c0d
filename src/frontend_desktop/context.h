#pragma once

#include <QString>

#include <optional>

namespace quillane {

// What the pages share besides signals: the folder the user last took a media file from.
struct Context {
    std::optional<QString> last_used_path;
};

// The one shared record (user interface thread only).
Context& context();

} // namespace quillane
