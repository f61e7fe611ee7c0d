#include "core/storage/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace quillane {

namespace {
bool is_ascii(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    std::uint64_t seen = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        seen |= word;
    }
    for (; p < end; ++p)
        seen |= static_cast<unsigned char>(*p);
    return (seen & 0x8080808080808080u) == 0;
}
} // namespace

QString text_from_utf8(std::string_view utf8) {
    const auto size = qsizetype(utf8.size());
    if (is_ascii(utf8))
        return QString::fromLatin1(utf8.data(), size);
    return QString::fromUtf8(utf8.data(), size);
}

} // namespace quillane
