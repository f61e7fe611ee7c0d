#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane {

// A member value of a flat JSON object. Nested objects and arrays are skipped over and kept
// only as Kind::Nested: the stored track states hold scalars only.
struct JsonScalar {
    enum class Kind { Null, Bool, Number, Text, Nested };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    QString text;
};

// One JSON object's members in text order.
struct JsonFlatObject {
    std::vector<std::pair<std::string, JsonScalar>> members;

    // The first member with this key, or nullptr.
    const JsonScalar* find(std::string_view key) const;
};

// Readers for the queue database's JSON texts, made for speed: loading thousands of stored
// jobs parses four texts per job, and building a full document tree for each costs several
// times more than reading the rows. Accept any valid JSON of the shape; throw QuillaneError
// naming the problem otherwise.
JsonFlatObject read_json_object(std::string_view text);
std::vector<JsonFlatObject> read_json_object_array(std::string_view text);

} // namespace quillane
