#pragma once

#include <QUuid>

#include <string_view>

namespace quillane {

// QUuid::fromString for an id read back from storage, as UTF-8 bytes. The form the queue writes
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") is read here, without Qt's conversions; any other text
// is left to QUuid::fromString, so that every text gives the id it always gave.
QUuid uuid_from_text(std::string_view text);

// Whether the text is exactly the form the queue writes (lower-case, dashes, no braces).
bool is_written_uuid_text(std::string_view text);

} // namespace quillane
