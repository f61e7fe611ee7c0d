/*
 * Converts stored UTF-8 to QString with a short path for pure ASCII. The bytes are scanned once
 * for a set high bit: text that has one goes to Qt's decoder, the rest is widened by SSE2 code
 * where available and by Qt's Latin-1 conversion otherwise. The paths agree because an ASCII
 * character has the same code in UTF-8, Latin-1 and UTF-16.
 */
#include "core/storage/utf8_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillane {

namespace {
// Collects the bits of the whole text in one word and tests bit 7 of each byte at the end, so the
// loop needs no branch per byte. Empty text counts as ASCII.
bool is_ascii(const char* p, std::size_t n) {
    std::uint64_t seen = 0;
    auto see = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        seen |= word;
    };
    if (n >= 8) {
        // Whole words, the last one overlapping its neighbour.
        for (std::size_t at = 0; at + 8 < n; at += 8)
            see(at);
        // With n = 20 the loop reads at 0 and 8 and this reads at 12; seeing bytes 12 to 15 twice
        // does not change the OR.
        see(n - 8);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            seen |= static_cast<unsigned char>(p[i]);
    }
    return (seen & 0x8080808080808080u) == 0;
}

#if defined(__SSE2__)
// ASCII bytes to UTF-16, sixteen at a time; overlapping blocks write the same units twice.
void widen_ascii(const char* in, std::size_t n, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    auto widen8 = [&](std::size_t at) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
    };
    auto widen16 = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(bytes, zero));
    };
    if (n >= 16) {
        for (std::size_t at = 0; at + 16 < n; at += 16)
            widen16(at);
        widen16(n - 16);
    } else if (n >= 8) {
        // With n = 11 these write units 0 to 7 and 3 to 10, never past the end.
        widen8(0);
        widen8(n - 8);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = char16_t(in[i]);
    }
}
#endif
} // namespace

QString text_from_utf8(std::string_view utf8) {
    const auto size = qsizetype(utf8.size());
    if (!is_ascii(utf8.data(), utf8.size()))
        return QString::fromUtf8(utf8.data(), size);
#if defined(__SSE2__)
    if (size > 0) {
        // The buffer starts uninitialized, so widen_ascii must write each of its units.
        QString text(size, Qt::Uninitialized);
        widen_ascii(utf8.data(), utf8.size(), reinterpret_cast<char16_t*>(text.data()));
        return text;
    }
#endif
    return QString::fromLatin1(utf8.data(), size);
}

} // namespace quillane
