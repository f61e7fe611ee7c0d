/*
 * Parses a job's stored tags in one pass over the JSON, sending each key to a reader for its type
 * and finding the plain text fields through a table of member pointers. The value readers look at
 * the kind of the next value before they take it, so that a wrong type is reported with its key.
 */
#include "core/tags/stored_tags.h"

#include "core/errors.h"
#include "core/storage/json_reader.h"

namespace quillane {

namespace {
[[noreturn]] void wrong_type(std::string_view key, const char* what) {
    throw QuillaneError(
        QStringLiteral("Stored tag '%1' is not %2")
            .arg(QString::fromUtf8(key.data(), qsizetype(key.size())), QLatin1String(what)));
}

QString text(JsonReader& r, std::string_view key) {
    if (r.peek_kind() != JsonReader::Kind::Text)
        wrong_type(key, "text");
    return r.read_text();
}

// Null is a valid stored number and means absent, so it is consumed and not refused. The text
// fields have no such case: null there is a wrong type.
std::optional<int> optional_int(JsonReader& r, std::string_view key) {
    if (r.peek_kind() == JsonReader::Kind::Null) {
        r.read_null();
        return std::nullopt;
    }
    if (r.peek_kind() != JsonReader::Kind::Number)
        wrong_type(key, "a whole number");
    const std::optional<int> n = r.read_int();
    // Being a JSON number is not enough: one that read_int cannot give as an int is refused like a
    // wrong type.
    if (!n)
        wrong_type(key, "a whole number");
    return n;
}

MediaKind media_kind(JsonReader& r, std::string_view key) {
    if (r.peek_kind() != JsonReader::Kind::Text)
        wrong_type(key, "text");
    // The name is a view, so it is looked up and, on failure, copied into the message before the
    // reader is used again.
    const std::string_view name = r.read_utf8();
    const auto kind = media_kind_from_name(name);
    if (!kind)
        throw QuillaneError(QStringLiteral("Unknown stored media kind '%1'")
                                .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    return *kind;
}

// The text fields by their stored key.
QString* text_field(JobTags& tags, std::string_view key) {
    // The stored key and the member name differ in one case, "cover" for cover_path. The result
    // points into the given tags, or is null for a key that is no text field.
    const std::pair<std::string_view, QString JobTags::*> fields[] = {
        {"title", &JobTags::title},
        {"show", &JobTags::show},
        {"episode_id", &JobTags::episode_id},
        {"date", &JobTags::date},
        {"genre", &JobTags::genre},
        {"network", &JobTags::network},
        {"short_description", &JobTags::short_description},
        {"long_description", &JobTags::long_description},
        {"cover", &JobTags::cover_path},
    };
    for (const auto& [name, member] : fields)
        if (name == key)
            return &(tags.*member);
    return nullptr;
}
} // namespace

std::optional<JobTags> read_stored_tags(std::string_view json) {
    JsonReader r(json);
    if (r.peek_kind() == JsonReader::Kind::Null) {
        r.read_null();
        r.finish();
        return std::nullopt;
    }
    JobTags tags;
    // Counts unknown keys too: {"x": 1} gives tags with default values, while {} gives none.
    int members = 0;
    r.begin_object();
    std::string_view next;
    while (r.next_key(next)) {
        ++members;
        // Kept: a key with escapes lives in the reader's scratch until the next read.
        const std::string key(next);
        // A key that occurs twice is read twice, and the later value replaces the earlier one.
        if (key == "media_kind")
            tags.media_kind = media_kind(r, key);
        else if (key == "season")
            tags.season = optional_int(r, key);
        else if (key == "episode")
            tags.episode = optional_int(r, key);
        else if (QString* field = text_field(tags, key))
            *field = text(r, key);
        else
            r.skip_value();
    }
    r.finish();
    if (members == 0)
        return std::nullopt;
    return tags;
}

} // namespace quillane
