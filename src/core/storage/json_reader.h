#pragma once

#include "core/storage/same_bytes.h"

#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// A pull reader over one JSON text, made for speed: loading thousands of stored jobs reads four
// JSON texts per job, and building a document tree for each costs several times more than
// reading the rows. Values are read in text order straight into their destination. Any error
// throws QuillaneError naming the problem.
//
//     reader.begin_object();
//     std::string_view key;
//     while (reader.next_key(key)) { if (key == "title") title = reader.read_text(); else
//     reader.skip_value(); } reader.finish();
class JsonReader {
public:
    enum class Kind { Null, Bool, Number, Text, Object, Array, End };

    explicit JsonReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    // The kind of the next value (End when only white space is left).
    Kind peek_kind() {
        switch (peek()) {
        case '\0':
            return Kind::End;
        case '{':
            return Kind::Object;
        case '[':
            return Kind::Array;
        case '"':
            return Kind::Text;
        case 't':
        case 'f':
            return Kind::Bool;
        case 'n':
            return Kind::Null;
        default:
            return Kind::Number;
        }
    }

    void begin_object();
    // The next member's key (valid until the next call); false at the end of the object.
    bool next_key(std::string_view& key);
    // True, with the key and its colon read, when the text goes on with `member` exactly: a
    // key the way the stored form writes it, `"key": ` for an object's first member and
    // `, "key": ` for any later one. Otherwise nothing is read, and next_key reads the member
    // whatever its form. Lets a reader that knows the stored key order match keys in place.
    bool next_member_is(std::string_view member) {
        const std::size_t n = member.size();
        if (_depth == 0 || std::size_t(_end - _p) < n || (member[0] == ',') == _first[_depth - 1] ||
            !same_bytes(_p, member.data(), n))
            return false;
        _p += n;
        _first[_depth - 1] = false;
        return true;
    }
    void begin_array();
    // True when another element follows; false at the end of the array.
    bool next_element();

    QString read_text();
    // The text's UTF-8 bytes, without making a QString; valid until the next read.
    std::string_view read_utf8();
    bool read_bool();
    double read_number();
    // A number that is a whole number in int's range; absent for any other number.
    std::optional<int> read_int() {
        const double n = read_number();
        if (n != std::trunc(n) || n < std::numeric_limits<int>::min() ||
            n > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(n);
    }
    void read_null();
    void skip_value();

    // Only white space may follow.
    void finish();

    [[noreturn]] void fail(const char* what) const;

private:
    // The next character after white space ('\0' at the end); stored JSON has one space at
    // most between tokens, so the common case stays inline.
    char peek() {
        if (_p<_end&& static_cast<unsigned char>(*_p)> ' ')
            return *_p;
        if (_end - _p >= 2 && *_p == ' ' && static_cast<unsigned char>(_p[1]) > ' ')
            return *++_p;
        return skip_space();
    }
    char skip_space();
    void open(char c);
    void expect(char c);
    // The word (true, false or null) next, read; its length is known where it is used.
    template <std::size_t N> bool literal(const char (&word)[N]);
    bool next_in_container(char close);
    unsigned hex4();
    char32_t code_point();
    std::string_view raw_string(std::string& buffer);

    const char* _p;
    const char* _end;
    static constexpr int kMaxDepth = 64;
    bool _first[kMaxDepth] = {}; // per open container: no member read yet
    int _depth = 0;
    std::string _key;  // a key that had escapes, decoded
    std::string _text; // scratch for text with escapes
};

} // namespace quillane
