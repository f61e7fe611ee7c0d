/*
 * Turns queue requests, command output and stop requests into JSON objects, and back again. On the
 * owner's side MessageOutput encodes each output call and hands the result to its send function;
 * on the caller's side ReplyPlayer decodes the messages and repeats the calls on its own output. A
 * long line travels in parts, so messages have to be taken in the order they were sent: the player
 * holds the text of an unfinished line until the part without "more" arrives.
 */
#include "instance/queue_messages.h"

#include <nlohmann/json.hpp>

namespace quillane {

namespace {
using Json = nlohmann::json;

// Characters of one output message: escaped as JSON at worst six bytes each, well inside the
// bounds of a message.
constexpr qsizetype LINE_PART = 64 * 1024;

QByteArray dumped(const Json& object) {
    return QByteArray::fromStdString(object.dump());
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Throws a Json exception when the value is not a string; ReplyPlayer::take relies on that to skip
// the message.
QString text_of(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// Text that is no UUID gives a null QUuid, not an exception.
QUuid id_of(const Json& value) {
    return QUuid::fromString(text_of(value));
}

// The last argument of parse turns its exceptions off, so malformed text comes back as a discarded
// value. Arrays and bare values are refused as well, because the callers look up keys.
std::optional<Json> parsed(const QByteArray& message) {
    Json object = Json::parse(message.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    return object;
}
} // namespace

// request_json has to be valid JSON already: this parse, unlike the one in parsed(), throws on
// anything else.
QByteArray request_message(const QByteArray& request_json) {
    return dumped({{"version", QUEUE_PROTOCOL_VERSION},
                   {"request", Json::parse(request_json.toStdString())}});
}

std::optional<QByteArray> request_of(const QByteArray& message) {
    // Both keys are looked for before they are read, since operator[] on a const Json object needs
    // the key to exist.
    const std::optional<Json> object = parsed(message);
    if (!object || !object->contains("version") || !object->contains("request") ||
        (*object)["version"] != QUEUE_PROTOCOL_VERSION)
        return std::nullopt;
    return dumped((*object)["request"]);
}

QByteArray stop_message() {
    return dumped({{"stop", true}});
}

bool is_stop_message(const QByteArray& message) {
    const std::optional<Json> object = parsed(message);
    return object && object->value("stop", false) == true;
}

QByteArray exit_message(int status) {
    return dumped({{"exit", status}});
}

QList<QByteArray> line_messages(bool error_side, const QString& line) {
    const char* side = error_side ? "err" : "out";
    QList<QByteArray> messages;
    qsizetype at = 0;
    // The loop tests at its end so that an empty line still gives one message, with empty text.
    do {
        // A line of 150000 units becomes parts of 65536, 65536 and 18928, the first two marked
        // "more". If the last unit of a part is the first half of a surrogate pair, that part is
        // one unit shorter and the pair opens the next one.
        qsizetype size = std::min(LINE_PART, line.size() - at);
        // A character of two UTF-16 units stays in one piece.
        if (at + size < line.size() && line.at(at + size - 1).isHighSurrogate())
            --size;
        Json message = {{side, utf8(line.mid(at, size))}};
        at += size;
        if (at < line.size())
            message["more"] = true;
        messages << dumped(message);
    } while (at < line.size());
    return messages;
}

void MessageOutput::out(const QString& line) {
    for (const QByteArray& message : line_messages(false, line))
        _send(message);
}

void MessageOutput::err(const QString& line) {
    for (const QByteArray& message : line_messages(true, line))
        _send(message);
}

void MessageOutput::job_started(const QUuid& id, int number, int count, const QString& name) {
    _send(dumped({{"job_started",
                   {{"id", utf8(id.toString(QUuid::WithoutBraces))},
                    {"number", number},
                    {"count", count},
                    {"name", utf8(name)}}}}));
}

void MessageOutput::job_progress(const QUuid& id, double percent, const QString& stage) {
    _send(dumped({{"job_progress",
                   {{"id", utf8(id.toString(QUuid::WithoutBraces))},
                    {"percent", percent},
                    {"stage", utf8(stage)}}}}));
}

void MessageOutput::job_ended(const QUuid& id) {
    _send(dumped({{"job_ended", utf8(id.toString(QUuid::WithoutBraces))}}));
}

void ReplyPlayer::take(const QByteArray& message) {
    const std::optional<Json> object = parsed(message);
    if (!object)
        return;
    try {
        // Each side has its own buffer, so a line for "err" may arrive between two parts of a line
        // for "out" without mixing with it.
        for (const auto& [side, part] : {std::pair{"out", &_out_part}, {"err", &_err_part}}) {
            if (!object->contains(side))
                continue;
            *part += text_of((*object)[side]);
            if (object->value("more", false))
                return;
            // The exchange empties the buffer as it hands the line over, so the next line of that
            // side starts from nothing.
            const QString line = std::exchange(*part, QString());
            side == std::string_view("out") ? _output.out(line) : _output.err(line);
            return;
        }
        // at() throws for a missing field before the output is called, so an incomplete job
        // message shows nothing at all.
        if (object->contains("job_started")) {
            const Json& job = (*object)["job_started"];
            _output.job_started(id_of(job.at("id")), job.at("number").get<int>(),
                                job.at("count").get<int>(), text_of(job.at("name")));
        } else if (object->contains("job_progress")) {
            const Json& job = (*object)["job_progress"];
            _output.job_progress(id_of(job.at("id")), job.at("percent").get<double>(),
                                 text_of(job.at("stage")));
        } else if (object->contains("job_ended")) {
            _output.job_ended(id_of((*object)["job_ended"]));
        } else if (object->contains("exit")) {
            // The status is only stored here; the caller reads it through exit_status(), which
            // stays absent if no such message came.
            _exit = (*object)["exit"].get<int>();
        }
    } catch (const Json::exception&) {
        // A message of a later version: left out.
    }
}

} // namespace quillane
