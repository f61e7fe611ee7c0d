/*
 * Reads UUID text by fixed positions and checks whether it has the stored form. Reading looks up
 * the digits of the dashed 36-byte form in a table and hands any text that does not fit, even one
 * with a single bad digit, to Qt's parser. The check is stricter than the reading: it refuses
 * upper-case digits, which the table accepts.
 */
#include "core/storage/uuid_text.h"

#include <QUtf8StringView>

#include <array>
#include <cstdint>

namespace quillane {

namespace {
// A hex digit's value; -1 for any other byte.
constexpr auto kHexValue = [] {
    std::array<signed char, 256> value{};
    for (int c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9')
            value[std::size_t(c)] = static_cast<signed char>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value[std::size_t(c)] = static_cast<signed char>(c - 'A' + 10);
        else
            value[std::size_t(c)] = -1;
    }
    return value;
}();

// Where each of the sixteen bytes' two digits start in the written form.
constexpr std::size_t kByteAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
} // namespace

QUuid uuid_from_text(std::string_view text) {
    if (text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' &&
        text[23] == '-') {
        std::uint8_t b[16];
        int invalid = 0; // negative once a byte is no hex digit
        for (std::size_t i = 0; i < 16; ++i) {
            const int high = kHexValue[static_cast<unsigned char>(text[kByteAt[i]])];
            const int low = kHexValue[static_cast<unsigned char>(text[kByteAt[i] + 1])];
            // The table's -1 has its sign bit set and OR keeps it, so one test after the loop
            // covers all 32 digits. Until that test passes, the contents of b mean nothing.
            invalid |= high | low;
            // "9f" gives 9 << 4 | 15 = 159.
            b[i] = std::uint8_t(high << 4 | low);
        }
        // The bytes are in written order, highest first; the shifts build the 32-bit and two
        // 16-bit fields the same way on any byte order.
        if (invalid >= 0)
            return QUuid(uint(b[0]) << 24 | uint(b[1]) << 16 | uint(b[2]) << 8 | b[3],
                         ushort(b[4] << 8 | b[5]), ushort(b[6] << 8 | b[7]), b[8], b[9], b[10],
                         b[11], b[12], b[13], b[14], b[15]);
    }
    return QUuid::fromString(QUtf8StringView(text.data(), qsizetype(text.size())));
}

bool is_written_uuid_text(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash place takes nothing but a dash, and a dash anywhere else fails as a non-digit.
        if (dash_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace quillane
