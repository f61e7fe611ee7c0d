// Media-library .nfo files. Any bytes give either tags or a reason, never both; a document type
// declaration is never read; the tags' numbers stay in range.
#include "fuzz_check.h"

#include "core/tags/nfo_reader.h"

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const NfoReading reading = read_nfo(bytes);
    fuzz_check(reading.tags.has_value() == reading.problem.isEmpty(),
               "tags or a reason, never both", reading.problem);
    if (!reading.tags)
        return 0;
    fuzz_check(!bytes.contains("<!DOCTYPE"), "no document type is read");
    for (const std::optional<int>& n : {reading.tags->season, reading.tags->episode})
        fuzz_check(!n || (*n >= 0 && *n <= 9999), "numbers in range",
                   QString::number(n.value_or(0)));
    return 0;
}
