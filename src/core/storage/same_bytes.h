#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillane {

// memcmp(a, b, n) == 0 without a call for the short lengths of keys, codes and titles: two
// overlapping loads from each side.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    auto equal_at = [&]<typename Word>(Word, std::size_t at) {
        Word x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n >= 8 && n <= 16)
        return equal_at(std::uint64_t(), 0) && equal_at(std::uint64_t(), n - 8);
    if (n >= 4 && n < 8)
        return equal_at(std::uint32_t(), 0) && equal_at(std::uint32_t(), n - 4);
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

} // namespace quillane
