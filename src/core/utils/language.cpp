/*
 * Looks languages up by code or by name in two sorted indexes whose entries hold positions in
 * ALL_LANGUAGES. The public functions share one search, which tries codes before names, and differ
 * in how they prepare the text and in what a miss gives: an exception, a null pointer or an empty
 * optional. Results are references or pointers into the table, so nobody frees them.
 */
#include "core/utils/language.h"

#include "core/utils/language_table.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace quillane {

namespace {

// equal_range compares in both directions, hence two overloads. Both indexes must be sorted in
// strcmp order, or the binary search misses entries.
struct KeyLess {
    bool operator()(const LanguageKey& a, const char* b) const { return std::strcmp(a.key, b) < 0; }
    bool operator()(const char* a, const LanguageKey& b) const { return std::strcmp(a, b.key) < 0; }
};

// The entries under this key, in index order.
std::span<const LanguageKey> entries_with_key(std::span<const LanguageKey> index,
                                              const QByteArray& key) {
    const auto [first, last] =
        std::equal_range(index.begin(), index.end(), key.constData(), KeyLess{});
    return {first, last};
}

// Codes are compared in the case given, names in lower case; callers wanting case-blind codes
// lower the text first. When several entries share a key, the first in the index wins.
const Language* find_language(const QString& text) {
    const auto codes = entries_with_key(LANGUAGE_CODE_INDEX, text.toUtf8());
    if (!codes.empty())
        return &ALL_LANGUAGES[codes.front().index];
    const auto names = entries_with_key(LANGUAGE_NAME_INDEX, text.toLower().toUtf8());
    if (!names.empty())
        return &ALL_LANGUAGES[names.front().index];
    return nullptr;
}

[[noreturn]] void not_found(const QString& text) {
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

} // namespace

const Language& Language::match(const QString& text) {
    if (const Language* language = find_language(text))
        return *language;
    not_found(text);
}

const Language& Language::from_part3(const QString& code) {
    for (const LanguageKey& k : entries_with_key(LANGUAGE_CODE_INDEX, code.toUtf8())) {
        const Language& language = ALL_LANGUAGES[k.index];
        // An entry can be found under another of its codes; only one whose part3 equals the key
        // counts.
        if (std::strcmp(language.part3, k.key) == 0)
            return language;
    }
    not_found(code);
}

const Language* detect_language_from_filename(const QString& filename) {
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? filename : filename.left(dot);

    // Candidates are gathered from the middle, then the end, then the start of the stem:
    // "en_movie.ger.srt" gives "ger", then "en".
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("[._-]([a-zA-Z]{2,3})[._-]")),
        QRegularExpression(QStringLiteral("[._-]([a-zA-Z]{2,3})$")),
        QRegularExpression(QStringLiteral("^([a-zA-Z]{2,3})[._-]")),
    };
    QStringList candidates;
    for (const QRegularExpression& re : patterns) {
        auto it = re.globalMatch(stem);
        while (it.hasNext())
            candidates << it.next().captured(1);
    }
    // Stable, so equal cases keep the pattern order. "My.ENG.ger.srt" yields ENG, ger, My and is
    // tried as ger, ENG, My.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) {
        return case_priority(a) < case_priority(b);
    });
    for (const QString& candidate : candidates) {
        if (const Language* language = find_language(candidate.toLower()))
            return language;
    }
    return nullptr;
}

std::optional<QString> get_full_language_str(const QString& language_str) {
    if (language_str.isEmpty())
        return std::nullopt;
    if (const Language* language = find_language(language_str.toLower()))
        return language->name_text();
    return std::nullopt;
}

} // namespace quillane
