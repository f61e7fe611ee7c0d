/*
 * Converts a queue command to JSON and back, so that it can be run by another process than the one
 * it was typed in. Two tables pair the enum values with their words, and both directions search
 * the same tables, which keeps writer and reader in step. Reading is strict: a missing field, a
 * wrong type or an unknown word gives no request at all, never one half filled with defaults.
 */
#include "core/commands/queue_request.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace quillane {

namespace {
using Json = nlohmann::json;

// A new command needs a row here and a larger array size; without a row it is written as an empty
// name, which the reader refuses.
constexpr std::array<std::pair<QueueCommand, const char*>, 6> NAMES = {{
    {QueueCommand::Add, "add"},
    {QueueCommand::Run, "run"},
    {QueueCommand::List, "list"},
    {QueueCommand::Retry, "retry"},
    {QueueCommand::Remove, "remove"},
    {QueueCommand::ClearCompleted, "clear-completed"},
}};

constexpr std::array<std::pair<ExistingOutput, const char*>, 3> EXISTING = {{
    {ExistingOutput::Skip, "skip"},
    {ExistingOutput::Overwrite, "overwrite"},
    {ExistingOutput::Fail, "fail"},
}};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// get throws for a value that is not a string; request_from_json relies on that to reject the
// request.
QString text(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}
} // namespace

QString queue_command_name(QueueCommand command) {
    for (const auto& [known, name] : NAMES)
        if (known == command)
            return QString::fromLatin1(name);
    return {};
}

// The match is exact and case-sensitive: "add" is found, "Add" is not.
std::optional<QueueCommand> queue_command_from_name(const QString& name) {
    for (const auto& [command, known] : NAMES)
        if (name == QLatin1String(known))
            return command;
    return std::nullopt;
}

QByteArray request_to_json(const QueueRequest& request) {
    Json arguments = Json::array();
    for (const QString& argument : request.arguments)
        arguments.push_back(utf8(argument));
    // The same default as QueueRequest::existing, kept if the value has no row in EXISTING.
    const char* existing = "skip";
    for (const auto& [known, name] : EXISTING)
        if (known == request.existing)
            existing = name;
    // A braced list in which each element is a pair starting with a string becomes a JSON object,
    // not an array of arrays. The keys must match those read in request_from_json.
    const Json object = {
        {"command", utf8(queue_command_name(request.command))},
        {"arguments", arguments},
        {"output_dir", utf8(request.output_dir)},
        {"name", utf8(request.name_template)},
        {"existing", existing},
        {"json", request.json},
        {"failed", request.failed},
        {"working_dir", utf8(request.working_dir)},
    };
    return QByteArray::fromStdString(object.dump());
}

// parse throws on malformed text, at() on a missing field and get on a wrong type; all derive from
// Json::exception, so the one handler covers them. Extra fields are ignored.
std::optional<QueueRequest> request_from_json(const QByteArray& json) {
    try {
        const Json object = Json::parse(json.toStdString());
        QueueRequest request;
        const std::optional<QueueCommand> command =
            queue_command_from_name(text(object.at("command")));
        if (!command)
            return std::nullopt;
        request.command = *command;
        for (const Json& argument : object.at("arguments"))
            request.arguments << text(argument);
        request.output_dir = text(object.at("output_dir"));
        request.name_template = text(object.at("name"));
        const QString existing = text(object.at("existing"));
        // request.existing already holds Skip, so without this flag an unknown word would silently
        // pass as "skip".
        bool existing_known = false;
        for (const auto& [value, name] : EXISTING) {
            if (existing == QLatin1String(name)) {
                request.existing = value;
                existing_known = true;
            }
        }
        if (!existing_known)
            return std::nullopt;
        request.json = object.at("json").get<bool>();
        request.failed = object.at("failed").get<bool>();
        request.working_dir = text(object.at("working_dir"));
        return request;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace quillane
