/*
 * Walks a JSON tree depth first and appends its text to one string: containers are laid out by
 * hand, while keys and scalars go through dump(). An object holding a list comes out as {"a": [1,
 * 2]}, an empty one as {}.
 */
#include "core/storage/json_writer.h"

namespace quillane {

namespace {
void write(const nlohmann::ordered_json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            // Wrapping the key in a JSON value lets dump() quote and escape it; true asks for
            // ASCII only.
            out += nlohmann::ordered_json(key).dump(-1, ' ', true);
            out += ": ";
            write(member, out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ", ";
            first = false;
            write(element, out);
        }
        out += ']';
    } else {
        out += value.dump(-1, ' ', true); // scalars: escapes as above
    }
}
} // namespace

std::string to_stored_json(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, out);
    return out;
}

} // namespace quillane
