#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quillane {

// The stored JSON form of the queue database: one line, ", " between members, ": " between key
// and value, every character outside ASCII as a \uXXXX escape (beyond U+FFFF as a surrogate
// pair). nlohmann's own dump() offers no separators with spaces.
std::string to_stored_json(const nlohmann::ordered_json& value);

} // namespace quillane
