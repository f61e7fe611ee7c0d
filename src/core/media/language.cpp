#include "core/media/language.h"

#include "core/media/file_name_words.h"
#include "core/media/language_table.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace quillane {

namespace {

struct KeyLess {
    bool operator()(const LanguageKey& a, const char* b) const { return std::strcmp(a.key, b) < 0; }
    bool operator()(const char* a, const LanguageKey& b) const { return std::strcmp(a, b.key) < 0; }
};

// The entries under this key, in index order.
std::span<const LanguageKey> entries_with_key(std::span<const LanguageKey> index, const char* key) {
    const auto [first, last] = std::equal_range(index.begin(), index.end(), key, KeyLess{});
    return {first, last};
}

// A code as a C string on the stack: loading the queue looks up several codes per job, and a
// QByteArray for each would cost an allocation. Absent when the text cannot be a code (long,
// or not ASCII).
class CodeKey {
public:
    explicit CodeKey(QStringView text) {
        if (text.size() >= qsizetype(sizeof _text))
            return;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == 0 || c >= 0x80)
                return;
            _text[i] = char(c);
        }
        _valid = true;
    }
    const char* get() const { return _valid ? _text : nullptr; }

private:
    char _text[16] = {};
    bool _valid = false;
};

[[noreturn]] void not_found(QStringView text) {
    throw LanguageNotFoundError(QStringLiteral("Language not found: %1").arg(text));
}

// 0 all lower case, 1 all upper case, 2 mixed: how much a file-name token looks like a code.
int case_priority(const QString& token) {
    if (token == token.toLower())
        return 0;
    if (token == token.toUpper())
        return 1;
    return 2;
}

// The first candidate that is a code, lower-case ones first, then upper-case, then mixed.
const Language* first_found(QStringList candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) {
        return case_priority(a) < case_priority(b);
    });
    for (const QString& candidate : candidates) {
        if (const Language* language = find_language(candidate.toLower()))
            return language;
    }
    return nullptr;
}

} // namespace

const Language* find_language(const QString& text) {
    if (const CodeKey code(text); code.get()) {
        const auto codes = entries_with_key(LANGUAGE_CODE_INDEX, code.get());
        if (!codes.empty())
            return &ALL_LANGUAGES[codes.front().index];
    }
    const auto names = entries_with_key(LANGUAGE_NAME_INDEX, text.toLower().toUtf8().constData());
    if (!names.empty())
        return &ALL_LANGUAGES[names.front().index];
    return nullptr;
}

const Language& Language::match(const QString& text) {
    if (const Language* language = find_language(text))
        return *language;
    not_found(text);
}

const Language& Language::from_part3(QStringView code) {
    // ALL_LANGUAGES is ordered by part3, which is always three letters: compare them packed into
    // one number (the queue looks up several codes for every stored job it loads).
    auto packed = [](auto c0, auto c1, auto c2) {
        return (unsigned(c0) << 16) | (unsigned(c1) << 8) | unsigned(c2);
    };
    if (code.size() == 3 && code[0].unicode() < 0x80 && code[1].unicode() < 0x80 &&
        code[2].unicode() < 0x80) {
        const unsigned key = packed(code[0].unicode(), code[1].unicode(), code[2].unicode());
        auto packed_part3 = [&](const Language& l) {
            const auto* p = reinterpret_cast<const unsigned char*>(l.part3.c_str());
            return packed(p[0], p[1], p[2]);
        };
        const auto it =
            std::lower_bound(ALL_LANGUAGES.begin(), ALL_LANGUAGES.end(), key,
                             [&](const Language& l, unsigned k) { return packed_part3(l) < k; });
        if (it != ALL_LANGUAGES.end() && packed_part3(*it) == key)
            return *it;
    }
    not_found(code);
}

const Language* detect_language_from_filename(const QString& filename) {
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? filename : filename.left(dot);

    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("[._-]([a-zA-Z]{2,3})[._-]")),
        QRegularExpression(QStringLiteral("[._-]([a-zA-Z]{2,3})$")),
        QRegularExpression(QStringLiteral("^([a-zA-Z]{2,3})[._-]")),
    };
    // Flag words, release words and groups, and the region of a tag are no candidates.
    const QList<NameWord> words = name_words(stem);
    auto may_be_language = [&](qsizetype start) {
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words[i].start == start)
                return !is_never_a_language(words, i);
        return true;
    };
    QStringList candidates;
    for (const QRegularExpression& re : patterns) {
        auto it = re.globalMatch(stem);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (may_be_language(match.capturedStart(1)))
                candidates << match.captured(1);
        }
    }
    if (const Language* language = first_found(std::move(candidates)))
        return language;
    // A separator taken by a word that is no language hides the next code from the expressions
    // ("x264-FOO.en.sdh"): every word is a candidate then, as long as a separator stands by it
    // (a name that is only a code, "en.srt", names no language). Only the expressions'
    // separators count, as in the expressions: "The Show - The Long Night" is words of a title,
    // and "The" no code.
    const auto is_code_separator = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
    };
    QList<NameWord> separated = words;
    for (NameWord& word : separated) {
        const qsizetype end = word.start + word.text.size();
        const bool before = word.start == 0 || is_code_separator(stem[word.start - 1]);
        const bool after = end == stem.size() || is_code_separator(stem[end]);
        if (!before || !after)
            word.text.clear(); // kept in place: the words around it keep their neighbours
    }
    QStringList code_words;
    for (qsizetype i = 0; separated.size() > 1 && i < separated.size(); ++i) {
        const QString& text = separated[i].text;
        if (text.size() >= 2 && text.size() <= 3 && is_ascii_letters(text) &&
            !is_never_a_language(separated, i))
            code_words << text;
    }
    if (const Language* language = first_found(std::move(code_words)))
        return language;
    return language_from_full_name(separated);
}

std::optional<QString> get_full_language_str(const QString& language_str) {
    if (language_str.isEmpty())
        return std::nullopt;
    if (const Language* language = find_language(language_str.toLower()))
        return language->name_text();
    return std::nullopt;
}

} // namespace quillane
