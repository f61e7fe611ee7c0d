#include "core/queue/stored_track_states.h"

#include "core/errors.h"
#include "core/storage/json_reader.h"
#include "core/storage/same_bytes.h"
#include "core/storage/utf8_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <span>

namespace quillane {

namespace {

enum Key : unsigned {
    INPUT_FILE = 1u << 0,
    LANGUAGE = 1u << 1,
    TITLE = 1u << 2,
    DELAY_MS = 1u << 3,
    DEFAULT = 1u << 4,
    FORCED = 1u << 5,
    TRACK_ID = 1u << 6,
    CHAPTERS = 1u << 7,
    HEARING_IMPAIRED = 1u << 8,
};
constexpr std::string_view kKeyNames[] = {"input_file", "language", "title",
                                          "delay_ms",   "default",  "forced",
                                          "track_id",   "chapters", "hearing_impaired"};

constexpr std::string_view key_name(Key key) {
    return kKeyNames[std::countr_zero(unsigned(key))];
}

// A key the way the writer puts it: `"key": `, after ", " unless it is the object's first.
struct StoredMember {
    Key key = INPUT_FILE;
    char bytes[32] = {};
    std::size_t size = 0;

    std::string_view text() const { return {bytes, size}; }
};

// The members of a kind in the order the writer (to_dict) puts them.
template <std::size_t N>
constexpr std::array<StoredMember, N> stored_members(const Key (&order)[N]) {
    std::array<StoredMember, N> members;
    for (std::size_t i = 0; i < N; ++i) {
        StoredMember& m = members[i];
        m.key = order[i];
        auto add = [&](std::string_view part) {
            for (const char c : part)
                m.bytes[m.size++] = c;
        };
        if (i > 0)
            add(", ");
        add("\"");
        add(key_name(order[i]));
        add("\": ");
    }
    return members;
}

constexpr Key kVideoOrder[] = {INPUT_FILE, LANGUAGE, TITLE, DELAY_MS};
constexpr Key kAudioOrder[] = {INPUT_FILE, LANGUAGE, TITLE, DELAY_MS, DEFAULT, TRACK_ID};
constexpr Key kSubtitleOrder[] = {INPUT_FILE, LANGUAGE, TITLE,           DEFAULT,
                                  FORCED,     TRACK_ID, HEARING_IMPAIRED};
constexpr Key kChapterOrder[] = {CHAPTERS};
constexpr auto kVideoMembers = stored_members(kVideoOrder);
constexpr auto kAudioMembers = stored_members(kAudioOrder);
constexpr auto kSubtitleMembers = stored_members(kSubtitleOrder);
constexpr auto kChapterMembers = stored_members(kChapterOrder);

// The members of one state object, whatever its kind.
struct StateFields {
    int members = 0; // keys read, known or not
    unsigned seen = 0;
    QString input_file;
    const Language* language = nullptr;
    QString title;
    int delay_ms = 0;
    bool default_ = false;
    bool forced = false;
    std::optional<int> track_id;
    std::optional<QString> chapters;
    bool hearing_impaired = false;

    void require(unsigned keys) const {
        const unsigned missing = keys & ~seen;
        if (missing == 0)
            return;
        int bit = 0;
        while (!(missing & (1u << bit)))
            ++bit;
        throw QuillaneError(
            QStringLiteral("Stored track is missing the key '%1'")
                .arg(QLatin1String(kKeyNames[bit].data(), qsizetype(kKeyNames[bit].size()))));
    }
};

[[noreturn]] void wrong_type(Key key, const char* what) {
    const std::string_view name = key_name(key);
    throw QuillaneError(
        QStringLiteral("Stored track key '%1' is not %2")
            .arg(QLatin1String(name.data(), qsizetype(name.size())), QLatin1String(what)));
}

QString text(JsonReader& r, Key key) {
    if (r.peek_kind() != JsonReader::Kind::Text)
        wrong_type(key, "text");
    return r.read_text();
}

// A queue's track titles come from the user's few preset titles: the last eight different ones
// made are handed out again (QString shares its text) rather than made once per track.
QString title(JsonReader& r, Key key) {
    if (r.peek_kind() != JsonReader::Kind::Text)
        wrong_type(key, "text");
    const std::string_view utf8 = r.read_utf8();
    struct Made {
        char bytes[32];
        std::size_t size = 0;
        QString text;
    };
    thread_local Made made[8];
    thread_local std::size_t next = 0;
    if (utf8.empty() || utf8.size() > sizeof(Made::bytes))
        return text_from_utf8(utf8);
    for (const Made& m : made) {
        if (m.size == utf8.size() && same_bytes(m.bytes, utf8.data(), m.size))
            return m.text;
    }
    Made& m = made[next];
    next = (next + 1) % std::size(made);
    std::copy(utf8.begin(), utf8.end(), m.bytes);
    m.size = utf8.size();
    m.text = text_from_utf8(utf8);
    return m.text;
}

// nullptr for an empty code. Codes are looked up from a stack copy: the queue reads several per
// stored job, and a QString for each would cost an allocation.
const Language* language(JsonReader& r, Key key) {
    if (r.peek_kind() != JsonReader::Kind::Text)
        wrong_type(key, "text");
    const std::string_view code = r.read_utf8();
    if (code.empty())
        return nullptr;
    // A queue repeats a few codes (a job's original language and a dub, say): the last two
    // found are looked up again without a search.
    struct Found {
        char code[8];
        std::size_t size = 0;
        const Language* language = nullptr;
    };
    thread_local Found found[2];
    for (const Found& f : found) {
        if (f.language && f.size == code.size() && same_bytes(f.code, code.data(), f.size))
            return f.language;
    }
    char16_t wide[8];
    if (code.size() > std::size(wide))
        return &Language::from_part3(QString::fromUtf8(code.data(), qsizetype(code.size())));
    for (std::size_t i = 0; i < code.size(); ++i)
        wide[i] = static_cast<unsigned char>(code[i]); // a non-ASCII byte matches no code
    const Language* looked_up = &Language::from_part3(QStringView(wide, qsizetype(code.size())));
    found[1] = found[0];
    std::copy(code.begin(), code.end(), found[0].code);
    found[0].size = code.size();
    found[0].language = looked_up;
    return looked_up;
}

bool boolean(JsonReader& r, Key key) {
    if (r.peek_kind() != JsonReader::Kind::Bool)
        wrong_type(key, "true or false");
    return r.read_bool();
}

int whole_number(JsonReader& r, Key key) {
    if (r.peek_kind() != JsonReader::Kind::Number)
        wrong_type(key, "a whole number");
    const std::optional<int> n = r.read_int();
    if (!n)
        wrong_type(key, "a whole number");
    return *n;
}

bool is_null(JsonReader& r) {
    if (r.peek_kind() != JsonReader::Kind::Null)
        return false;
    r.read_null();
    return true;
}

// Reads the value of the known key `key` into f.
void read_member(JsonReader& r, Key key, StateFields& f) {
    switch (key) {
    case INPUT_FILE:
        f.input_file = text(r, key);
        break;
    case LANGUAGE:
        if (!is_null(r))
            f.language = language(r, key);
        break;
    case TITLE:
        f.title = title(r, key);
        break;
    case DELAY_MS:
        f.delay_ms = whole_number(r, key);
        break;
    case DEFAULT:
        f.default_ = boolean(r, key);
        break;
    case FORCED:
        f.forced = boolean(r, key);
        break;
    case TRACK_ID:
        f.track_id = is_null(r) ? std::nullopt : std::optional(whole_number(r, key));
        break;
    case CHAPTERS:
        f.chapters = is_null(r) ? std::nullopt : std::optional(text(r, key));
        break;
    case HEARING_IMPAIRED:
        f.hearing_impaired = boolean(r, key);
        break;
    }
    f.seen |= key;
}

std::optional<Key> known_key(std::string_view name) {
    for (unsigned bit = 0; bit < std::size(kKeyNames); ++bit) {
        if (name == kKeyNames[bit])
            return Key(1u << bit);
    }
    return std::nullopt;
}

// Reads one object; the caller checks which keys its kind needs. `order` is the order the
// writer puts the kind's keys in: while the text follows it, keys are matched in place rather
// than read and looked up, which is most of the cost of loading a stored queue.
StateFields read_fields(JsonReader& r, std::span<const StoredMember> order) {
    StateFields f;
    r.begin_object();
    for (const StoredMember& m : order) {
        if (!r.next_member_is(m.text()))
            break;
        ++f.members;
        read_member(r, m.key, f);
    }
    std::string_view name;
    while (r.next_key(name)) {
        ++f.members;
        if (const auto key = known_key(name))
            read_member(r, *key, f);
        else
            r.skip_value();
    }
    return f;
}

// An object that may be null or empty (the video and chapter columns).
std::optional<StateFields> read_optional_object(std::string_view json,
                                                std::span<const StoredMember> order) {
    JsonReader r(json);
    if (is_null(r)) {
        r.finish();
        return std::nullopt;
    }
    StateFields f = read_fields(r, order);
    r.finish();
    if (f.members == 0)
        return std::nullopt;
    return f;
}

template <typename State, typename Make>
std::vector<State> read_array(std::string_view json, std::span<const StoredMember> order,
                              Make make) {
    JsonReader r(json);
    // Read into a list kept for the next call, so that the result is allocated once, at its
    // final size: growing it one state at a time allocated twice for the usual two tracks.
    thread_local std::vector<State> read;
    read.clear();
    r.begin_array();
    while (r.next_element())
        read.push_back(make(read_fields(r, order)));
    r.finish();
    std::vector<State> states(std::make_move_iterator(read.begin()),
                              std::make_move_iterator(read.end()));
    read.clear();
    return states;
}

} // namespace

std::optional<VideoState> read_stored_video_state(std::string_view json) {
    auto f = read_optional_object(json, kVideoMembers);
    if (!f)
        return std::nullopt;
    f->require(INPUT_FILE | LANGUAGE | TITLE | DELAY_MS);
    return VideoState{std::move(f->input_file), f->language, std::move(f->title), f->delay_ms};
}

std::optional<ChapterState> read_stored_chapter_state(std::string_view json) {
    auto f = read_optional_object(json, kChapterMembers);
    if (!f)
        return std::nullopt;
    f->require(CHAPTERS);
    return ChapterState{std::move(f->chapters)};
}

std::vector<AudioState> read_stored_audio_states(std::string_view json) {
    return read_array<AudioState>(json, kAudioMembers, [](StateFields&& f) {
        f.require(INPUT_FILE | LANGUAGE | TITLE | DELAY_MS | DEFAULT | TRACK_ID);
        return AudioState{std::move(f.input_file),
                          f.language,
                          std::move(f.title),
                          f.delay_ms,
                          f.default_,
                          f.track_id};
    });
}

std::vector<SubtitleState> read_stored_subtitle_states(std::string_view json) {
    return read_array<SubtitleState>(json, kSubtitleMembers, [](StateFields&& f) {
        f.require(INPUT_FILE | LANGUAGE | TITLE | DEFAULT | FORCED | TRACK_ID);
        return SubtitleState{std::move(f.input_file),
                             f.language,
                             std::move(f.title),
                             f.default_,
                             f.forced,
                             f.track_id,
                             f.hearing_impaired};
    });
}

} // namespace quillane
