/*
 * Parses a flat JSON object, or an array of them, by recursive descent with one cursor over the
 * caller's text. Scalars are decoded into the result, while nested containers are walked to check
 * and pass them and leave just their kind. Errors throw QuillaneError from wherever they are met,
 * so no partial result is returned. The entry points call finish after the value, because the
 * parsing methods stop at its closing bracket.
 */
#include "core/utils/json_reader.h"

#include "core/errors.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quillane {

// A linear search in reading order. Duplicate keys are kept as separate members, so the first one
// is found. The pointer leads into members and lasts until that vector is changed or destroyed.
const JsonScalar* JsonFlatObject::find(std::string_view key) const {
    for (const auto& [k, v] : members) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

namespace {

class Parser {
public:
    // Holds pointers into the text and no copy, so the text must outlive the parser. It need not
    // end in a null character, as the reads are bounded by _end.
    explicit Parser(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    JsonFlatObject object() {
        JsonFlatObject result;
        result.members.reserve(6); // a track state has at most six: one allocation, no growth
        expect('{');
        if (peek() == '}') {
            ++_p;
            return result;
        }
        // After a comma the loop goes back to key_text, which demands a quote; that is how {"a":
        // 1,} is refused.
        while (true) {
            std::string key = key_text();
            expect(':');
            result.members.emplace_back(std::move(key), value());
            if (peek() == '}') {
                ++_p;
                return result;
            }
            expect(',');
        }
    }

    // The elements must be objects: [1] fails in object() with "expected an object".
    std::vector<JsonFlatObject> object_array() {
        std::vector<JsonFlatObject> result;
        expect('[');
        if (peek() == ']') {
            ++_p;
            return result;
        }
        while (true) {
            result.push_back(object());
            if (peek() == ']') {
                ++_p;
                return result;
            }
            expect(',');
        }
    }

    // Without this step, "{} x" would pass as an empty object.
    void finish() {
        if (peek() != '\0')
            fail("unexpected text after the value");
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw QuillaneError(QStringLiteral("Malformed JSON: %1").arg(QLatin1String(what)));
    }

    // The next character after white space, or '\0' at the end.
    char peek() {
        // White space is consumed but the character found is not. After a peek, _p stands on that
        // character, which string_text and skip_container rely on.
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r'))
            ++_p;
        return _p < _end ? *_p : '\0';
    }

    void expect(char c) {
        if (peek() != c)
            fail(c == '{'   ? "expected an object"
                 : c == '[' ? "expected an array"
                            : "expected , or :");
        ++_p;
    }

    // The length is tested first so that memcmp cannot read past the end. On a mismatch _p has not
    // moved, so value() can try the next word. For "truex" the word matches, and the caller then
    // fails on the "x".
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (std::size_t(_end - _p) < n || std::memcmp(_p, word, n) != 0)
            return false;
        _p += n;
        return true;
    }

    JsonScalar value() {
        JsonScalar v;
        const char c = peek();
        if (c == '"') {
            v.kind = JsonScalar::Kind::Text;
            v.text = string_text();
        } else if (c == '{' || c == '[') {
            // The content is dropped; a caller sees that something nested was there, not what it
            // held.
            v.kind = JsonScalar::Kind::Nested;
            skip_container();
        } else if (literal("true")) {
            v.kind = JsonScalar::Kind::Bool;
            v.boolean = true;
        } else if (literal("false")) {
            v.kind = JsonScalar::Kind::Bool;
        } else if (literal("null")) {
            v.kind = JsonScalar::Kind::Null;
        } else {
            v.kind = JsonScalar::Kind::Number;
            v.number = number();
        }
        return v;
    }

    double number() {
        // JSON's grammar is stricter than from_chars: no leading '+', no bare '.5'.
        const char* start = _p;
        if (_p < _end && *_p == '-')
            ++_p;
        // Asking for a digit here also keeps out "inf" and "nan", which from_chars would accept,
        // and turns any unknown word into "expected a value".
        if (_p == _end || *_p < '0' || *_p > '9')
            fail("expected a value");
        double result = 0.0;
        // Parses again from start so that the minus sign counts. It stops at the first character
        // that is no part of the number: for "12,", _p ends up on the comma. A number beyond
        // double's range, such as 1e999, is refused.
        const auto [end, ec] = std::from_chars(start, _end, result);
        if (ec != std::errc() || !std::isfinite(result))
            fail("bad number");
        _p = end;
        return result;
    }

    // Reads exactly four digits, shifting the earlier ones up by four bits each time: "00e9" gives
    // 0, 0, 0xE, then 0xE9.
    unsigned hex4() {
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

    // A string's characters. Escaped strings are decoded to UTF-8 first, so that the QString
    // is made in one go.
    QString string_text() {
        const char* start = ++_p; // after the opening quote
        while (_p < _end && *_p != '"' && *_p != '\\') {
            // char may be signed, and without the cast the bytes of non-ASCII UTF-8 would be
            // negative and count as control characters.
            if (static_cast<unsigned char>(*_p) < 0x20)
                fail("control character in string");
            ++_p;
        }
        if (_p == _end)
            fail("unterminated string");
        // The text is converted straight from the input with no buffer between. _p++ yields the
        // closing quote's position for the length and leaves _p behind the quote.
        if (*_p == '"') // the usual case: no escapes
            return QString::fromUtf8(start, _p++ - start);

        // An escape was met: the part before it is kept, and _p still stands on the backslash for
        // the loop to read.
        std::string utf8(start, _p);
        while (true) {
            if (_p == _end)
                fail("unterminated string");
            const char c = *_p++;
            if (c == '"')
                return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character in string");
            // Copies plain characters as a run and not singly. c has already been consumed, so the
            // run starts one character back; it stops before a quote, backslash or control
            // character, which the next round handles.
            if (c != '\\') {
                const char* run = _p - 1;
                while (_p < _end && *_p != '"' && *_p != '\\' &&
                       static_cast<unsigned char>(*_p) >= 0x20)
                    ++_p;
                utf8.append(run, _p);
                continue;
            }
            if (_p == _end)
                fail("unterminated string");
            switch (*_p++) {
            case '"':
                utf8 += '"';
                break;
            case '\\':
                utf8 += '\\';
                break;
            case '/':
                utf8 += '/';
                break;
            case 'b':
                utf8 += '\b';
                break;
            case 'f':
                utf8 += '\f';
                break;
            case 'n':
                utf8 += '\n';
                break;
            case 'r':
                utf8 += '\r';
                break;
            case 't':
                utf8 += '\t';
                break;
            case 'u':
                append_utf8(utf8, code_point());
                break;
            default:
                fail("bad escape");
            }
        }
    }

    // The code point of a \uXXXX escape (the "\u" already read), joining a surrogate pair;
    // a lone surrogate becomes U+FFFD.
    char32_t code_point() {
        const unsigned high = hex4();
        if (high < 0xD800 || high > 0xDFFF)
            return high;
        // A high surrogate needs a second escape of six characters; the length is checked before
        // they are looked at.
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

    // Writes one to four bytes by the size of the code point: 0xE9 becomes 0xC3 0xA9. code_point
    // never returns a surrogate, so none is encoded here.
    static void append_utf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    std::string key_text() {
        if (peek() != '"')
            fail("expected a key");
        const char* start = _p + 1;
        const char* close =
            static_cast<const char*>(std::memchr(start, '"', std::size_t(_end - start)));
        // If a backslash lies before the quote found, that quote may itself be escaped, so the
        // short way is not taken. _p is still on the opening quote then, as string_text needs.
        if (close && !std::memchr(start, '\\', std::size_t(close - start))) {
            _p = close + 1;
            return std::string(start, close);
        }
        return string_text().toStdString(); // keys with escapes: rare
    }

    void skip_container() {
        // value(), skip_container() and skip_container_members() call one another, so the depth
        // limit bounds the use of the stack. 64 open nested containers pass and the 65th fails;
        // the outer object is not counted.
        if (++_depth > 64)
            fail("nested too deeply");
        skip_container_members();
        --_depth;
    }

    // Keys and values go through the same methods as at the top level and their results are
    // discarded, so malformed text inside a nested container is an error too.
    void skip_container_members() {
        const char open = *_p;
        if (open == '{') {
            ++_p;
            if (peek() == '}') {
                ++_p;
                return;
            }
            while (true) {
                key_text();
                expect(':');
                value();
                if (peek() == '}') {
                    ++_p;
                    return;
                }
                expect(',');
            }
        }
        ++_p;
        if (peek() == ']') {
            ++_p;
            return;
        }
        while (true) {
            value();
            if (peek() == ']') {
                ++_p;
                return;
            }
            expect(',');
        }
    }

    // The next unread character. It moves forward except where code_point steps back, and does not
    // pass _end.
    const char* _p;
    const char* _end;
    int _depth = 0;
};

} // namespace

JsonFlatObject read_json_object(std::string_view text) {
    Parser parser(text);
    JsonFlatObject result = parser.object();
    parser.finish();
    return result;
}

// An empty array gives an empty vector; one bad element makes the whole call throw.
std::vector<JsonFlatObject> read_json_object_array(std::string_view text) {
    Parser parser(text);
    auto result = parser.object_array();
    parser.finish();
    return result;
}

} // namespace quillane
