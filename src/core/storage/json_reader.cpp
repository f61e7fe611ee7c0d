#include "core/storage/json_reader.h"

#include "core/errors.h"
#include "core/storage/utf8_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillane {

namespace {
// Writes c as UTF-8 at out; returns the end of what was written.
char* put_utf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Bytes that a string holds as they are: everything but the quote, the backslash and control
// characters. A table, since strings are most of what the queue reads.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 256; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

bool is_plain(char c) {
    return kPlain[static_cast<unsigned char>(c)];
}

// The first byte from p on that is not plain, many bytes at a time while the text lasts: paths
// and titles are most of the bytes the queue reads.
const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time where every x86-64 processor can.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
        const int stops = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control));
        if (stops != 0)
            return p + std::countr_zero(unsigned(stops));
        p += 16;
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // The high bit of each byte below n (n <= 0x80); exact up to the first such byte.
    auto below = [](std::uint64_t v, unsigned n) { return (v - ones * n) & ~v & highs; };
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t stops =
            below(word ^ (ones * '"'), 1) | below(word ^ (ones * '\\'), 1) | below(word, 0x20);
        if (stops == 0) {
            p += 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little)
            return p + std::countr_zero(stops) / 8;
        break;
    }
    while (p < end && is_plain(*p))
        ++p;
    return p;
}
} // namespace

void JsonReader::fail(const char* what) const {
    throw QuillaneError(QStringLiteral("Malformed JSON: %1").arg(QLatin1String(what)));
}

char JsonReader::skip_space() {
    while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r'))
        ++_p;
    return _p < _end ? *_p : '\0';
}

void JsonReader::expect(char c) {
    if (peek() != c) {
        const char what[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', c, '\0'};
        fail(what);
    }
    ++_p;
}

template <std::size_t N> bool JsonReader::literal(const char (&word)[N]) {
    constexpr std::size_t size = N - 1; // without the terminating zero
    if (peek() == '\0' || std::size_t(_end - _p) < size || !same_bytes(_p, word, size))
        return false;
    _p += size;
    return true;
}

void JsonReader::open(char c) {
    expect(c);
    if (_depth == kMaxDepth)
        fail("nested too deeply");
    _first[_depth++] = true;
}

void JsonReader::begin_object() {
    open('{');
}

void JsonReader::begin_array() {
    open('[');
}

bool JsonReader::next_in_container(char close) {
    if (_depth == 0)
        fail("no open object or array");
    if (peek() == close) {
        ++_p;
        --_depth;
        return false;
    }
    if (_first[_depth - 1])
        _first[_depth - 1] = false;
    else
        expect(',');
    return true;
}

bool JsonReader::next_key(std::string_view& key) {
    if (!next_in_container('}'))
        return false;
    if (peek() != '"')
        fail("expected a key");
    key = raw_string(_key);
    expect(':');
    return true;
}

bool JsonReader::next_element() {
    return next_in_container(']');
}

unsigned JsonReader::hex4() {
    if (_end - _p < 4)
        fail("bad \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i, ++_p) {
        const char c = *_p;
        code <<= 4;
        if (c >= '0' && c <= '9')
            code |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            code |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            code |= unsigned(c - 'A' + 10);
        else
            fail("bad \\u escape");
    }
    return code;
}

// The code point of a \uXXXX escape (the "\u" already read), joining a surrogate pair; a lone
// surrogate becomes U+FFFD.
char32_t JsonReader::code_point() {
    const unsigned high = hex4();
    if (high < 0xD800 || high > 0xDFFF)
        return high;
    if (high <= 0xDBFF && _end - _p >= 6 && _p[0] == '\\' && _p[1] == 'u') {
        const char* save = _p;
        _p += 2;
        const unsigned low = hex4();
        if (low >= 0xDC00 && low <= 0xDFFF)
            return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        _p = save;
    }
    return 0xFFFD;
}

// A string's UTF-8 bytes: a view into the text when it has no escapes, else decoded into buffer.
std::string_view JsonReader::raw_string(std::string& buffer) {
    const char* start = ++_p; // after the opening quote
    _p = skip_plain(_p, _end);
    if (_p < _end && *_p == '"')
        return std::string_view(start, std::size_t(_p++ - start));

    // The decoded text is never longer than what is left; it is written through a pointer, since
    // a text with escapes (a chapter list) has many of them.
    buffer.resize(std::size_t(_end - start));
    char* const begin = buffer.data();
    char* out = std::copy(start, _p, begin);
    while (true) {
        if (_p == _end)
            fail("unterminated string");
        const char c = *_p++;
        if (c == '"')
            return std::string_view(begin, std::size_t(out - begin));
        if (c != '\\')
            fail("control character in string");
        if (_p == _end)
            fail("unterminated string");
        switch (*_p++) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '/':
            *out++ = '/';
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u':
            out = put_utf8(out, code_point());
            break;
        default:
            fail("bad escape");
        }
        const char* run = _p;
        _p = skip_plain(_p, _end);
        out = std::copy(run, _p, out);
    }
}

std::string_view JsonReader::read_utf8() {
    if (peek() != '"')
        fail("expected text");
    return raw_string(_text);
}

QString JsonReader::read_text() {
    return text_from_utf8(read_utf8());
}

bool JsonReader::read_bool() {
    if (literal("true"))
        return true;
    if (literal("false"))
        return false;
    fail("expected true or false");
}

void JsonReader::read_null() {
    if (!literal("null"))
        fail("expected null");
}

double JsonReader::read_number() {
    // JSON's grammar is stricter than from_chars': no leading '+', no bare ".5".
    const char first = peek();
    const char* start = _p;
    if (first == '-')
        ++_p;
    if (_p == _end || *_p < '0' || *_p > '9')
        fail("expected a number");
    // Whole numbers (delays, track ids) are read here; from_chars costs ten times more.
    const char* digits = _p;
    std::int64_t whole = 0;
    while (_p < _end && *_p >= '0' && *_p <= '9' && _p - digits < 15)
        whole = whole * 10 + (*_p++ - '0');
    if (_p == _end || (*_p != '.' && *_p != 'e' && *_p != 'E' && (*_p < '0' || *_p > '9'))) {
        const auto value = static_cast<double>(whole);
        return first == '-' ? -value : value;
    }
    double result = 0.0;
    const auto [end, ec] = std::from_chars(start, _end, result);
    if (ec != std::errc() || !std::isfinite(result))
        fail("bad number");
    _p = end;
    return result;
}

void JsonReader::skip_value() {
    std::string_view key;
    switch (peek_kind()) {
    case Kind::Object:
        begin_object();
        while (next_key(key))
            skip_value();
        break;
    case Kind::Array:
        begin_array();
        while (next_element())
            skip_value();
        break;
    case Kind::Text:
        raw_string(_text);
        break;
    case Kind::Bool:
        read_bool();
        break;
    case Kind::Null:
        read_null();
        break;
    case Kind::Number:
        read_number();
        break;
    case Kind::End:
        fail("expected a value");
    }
}

void JsonReader::finish() {
    if (peek() != '\0')
        fail("unexpected text after the value");
}

} // namespace quillane
