// The stored JSON of the queue: any text either reads or throws QuillaneError; what reads,
// written again, reads back equal; and a state the writer writes reads back equal.
#include "fuzz_check.h"

#include "core/errors.h"
#include "core/storage/json_writer.h"
#include "core/queue/stored_track_states.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillane;

namespace {

// The text as its UTF-16 code units. Unlike a conversion to UTF-8, which replaces a lone
// surrogate, the numbers keep every difference between two texts.
std::vector<unsigned> units(const QString& text) {
    return {text.utf16(), text.utf16() + text.size()};
}

// What a state stores, and the texts as they are held (to_dict converts them to UTF-8).
template <typename State> nlohmann::ordered_json stored(const State& s) {
    nlohmann::ordered_json d = s.to_dict();
    // A chapter state is compared by its dictionary alone. The added "raw" entry serves the
    // comparison and is never part of the JSON given to a reader.
    if constexpr (!std::is_same_v<State, ChapterState>)
        d["raw"] = {units(s.input_file), units(s.title)};
    return d;
}

template <typename State> nlohmann::ordered_json stored(const std::vector<State>& states) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const State& s : states)
        a.push_back(stored(s));
    return a;
}

// A missing state becomes JSON null, so it can never compare equal to one that is present.
template <typename State> nlohmann::ordered_json stored(const std::optional<State>& state) {
    return state ? stored(*state) : nlohmann::ordered_json();
}

// The JSON value to be written, without the "raw" entry of stored(). It takes either an optional
// state or a list of states, told apart by whether has_value() exists.
nlohmann::ordered_json dict_of(const auto& states) {
    if constexpr (requires { states.has_value(); })
        return states ? states->to_dict() : nlohmann::ordered_json();
    else {
        // Made an array from the start, so that an empty list is written as [] and not as null.
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& s : states)
            a.push_back(s.to_dict());
        return a;
    }
}

// Reads, writes what was read, reads that again: both readings hold the same.
template <typename Read> void round_trip(std::string_view json, Read read) {
    decltype(read(json)) first;
    try {
        first = read(json);
    } catch (const QuillaneError&) {
        // A refused text ends the run quietly. Any other exception type is not caught here and so
        // counts as a failure.
        return;
    }
    const std::string written = to_stored_json(dict_of(first));
    decltype(read(json)) second;
    try {
        second = read(written);
    } catch (const QuillaneError& e) {
        // The text now comes from the writer, so a refusal here is a failure, unlike in the first
        // reading.
        fuzz_check(false, "what was read and written reads again",
                   e.message() + QLatin1Char('\n') + QString::fromStdString(written));
    }
    fuzz_check(stored(first) == stored(second), "what was read and written reads back equal",
               QString::fromStdString(written));
}

// At most 40 bytes. Invalid UTF-8 becomes replacement characters.
QString random_text(FuzzedDataProvider& fdp) {
    const std::string bytes = fdp.ConsumeRandomLengthString(40);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The range includes the table's size, one past the last index, and that value stands for no
// language.
const Language* random_language(FuzzedDataProvider& fdp) {
    const auto i = fdp.ConsumeIntegralInRange<size_t>(0, ALL_LANGUAGES.size());
    return i == ALL_LANGUAGES.size() ? nullptr : &ALL_LANGUAGES[i];
}

std::optional<int> random_track_id(FuzzedDataProvider& fdp) {
    return fdp.ConsumeBool() ? std::optional(fdp.ConsumeIntegral<int>()) : std::nullopt;
}

// Writer first: random states, written, read back equal.
void write_then_read(FuzzedDataProvider& fdp) {
    std::vector<AudioState> audio;
    std::vector<SubtitleState> subtitles;
    // Braced initialisers are evaluated left to right, so the same input builds the same state
    // each time. The integers cover the whole int range, negative values included.
    for (int n = fdp.ConsumeIntegralInRange(0, 3); n > 0; --n)
        audio.push_back({random_text(fdp), random_language(fdp), random_text(fdp),
                         fdp.ConsumeIntegral<int>(), fdp.ConsumeBool(), random_track_id(fdp)});
    for (int n = fdp.ConsumeIntegralInRange(0, 3); n > 0; --n)
        subtitles.push_back({random_text(fdp), random_language(fdp), random_text(fdp),
                             fdp.ConsumeBool(), fdp.ConsumeBool(), random_track_id(fdp)});
    const VideoState video{random_text(fdp), random_language(fdp), random_text(fdp),
                           fdp.ConsumeIntegral<int>()};
    const ChapterState chapters{fdp.ConsumeBool() ? std::optional(random_text(fdp)) : std::nullopt};

    fuzz_check(stored(read_stored_audio_states(to_stored_json(dict_of(audio)))) == stored(audio),
               "written audio tracks read back equal");
    fuzz_check(stored(read_stored_subtitle_states(to_stored_json(dict_of(subtitles)))) ==
                   stored(subtitles),
               "written subtitle tracks read back equal");
    // A single state is written through its own to_dict(), since dict_of() handles optionals and
    // lists.
    fuzz_check(stored(read_stored_video_state(to_stored_json(video.to_dict()))) == stored(video),
               "a written video track reads back equal");
    fuzz_check(stored(read_stored_chapter_state(to_stored_json(chapters.to_dict()))) ==
                   stored(chapters),
               "written chapters read back equal");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // Modes 0 to 3 treat the remaining bytes as JSON text for one reader each. Mode 4 uses them to
    // build states instead, which reaches values that random text would seldom spell.
    const int mode = fdp.ConsumeIntegralInRange(0, 4);
    if (mode == 4) {
        write_then_read(fdp);
        return 0;
    }
    const std::string json = fdp.ConsumeRemainingBytesAsString();
    switch (mode) {
    case 0:
        round_trip(json, read_stored_video_state);
        break;
    case 1:
        round_trip(json, read_stored_chapter_state);
        break;
    case 2:
        round_trip(json, read_stored_audio_states);
        break;
    // Mode 3, as mode 4 has already returned.
    default:
        round_trip(json, read_stored_subtitle_states);
    }
    return 0;
}
