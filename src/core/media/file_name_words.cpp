/*
 * Splits file names into words and decides which of them name a language, and which mark a
 * subtitle as default or for the hearing impaired. Each word keeps the character before it,
 * because "-" or "_" can tie it to its neighbour and change its meaning. Words are compared in
 * lower case, and is_never_a_language rules out release terms, flags and region tags before a word
 * is taken as a language. Full names and two- or three-letter codes are told apart by length and
 * alphabet.
 */
#include "core/media/file_name_words.h"

#include "core/media/language.h"

#include <QHash>
#include <QRegularExpression>

#include <string_view>
#include <utility>

namespace quillane {

namespace {
// The hyphen and dot split compound terms too: "WEB-DL" becomes "web" and "dl", and "DDP5.1"
// becomes "ddp5" and "1", which is why the release words list such pieces.
bool is_word_separator(QChar c) {
    static const QString OTHERS = QStringLiteral("._-()[]{},+");
    return c.isSpace() || OTHERS.contains(c);
}

QString lower(const NameWord& word) {
    return word.text.toLower();
}

// Words that release names and subtitle downloads use for source, codec, sound, picture,
// service and edition.
bool is_release_word(const QString& lower_word) {
    static const QStringList WORDS =
        QStringLiteral(
            "web webrip webdl dl hdtv pdtv sdtv hdrip bdrip brrip bluray remux dvd dvdrip "
            "dvdscr hdcam x264 x265 h264 h265 hevc avc xvid divx av1 vp9 hdr hdr10 dv dovi "
            "sdr uhd 4k aac ac3 eac3 dts dd ddp truehd atmos flac mp3 opus amzn nf dsnp hmax "
            "atvp pcok hulu proper repack rerip internal real limited extended uncut unrated "
            "remastered multi subbed dubbed complete")
            .split(QLatin1Char(' '));
    // Picture heights ("720p", "1080i"), bit depths ("10bit") and sound with channels ("ddp5").
    static const QRegularExpression PATTERN(
        QStringLiteral("^(\\d{3,4}[pi]|\\d{1,2}bit|(dd|ddp|aac|dts)\\d)$"));
    // Expects lower case: the pattern is case-sensitive, so "1080P" would not match unless lowered
    // first.
    return WORDS.contains(lower_word) || PATTERN.match(lower_word).hasMatch();
}

bool is_flag_word(const QString& lower_word) {
    return lower_word == u"sdh" || lower_word == u"cc" || lower_word == u"forced" ||
           lower_word == u"foreign" || lower_word == u"default";
}

// Takes two or three ASCII letters in any case, so "EN" is looked up as "en". The length check
// keeps longer words out, which are left to language_by_full_name.
bool is_language_code(const NameWord& word) {
    return word.text.size() >= 2 && word.text.size() <= 3 && is_ascii_letters(word.text) &&
           find_language(lower(word)) != nullptr;
}

// A language's name in the language itself, and English names that the table words otherwise
// ("Modern Greek (1453-)") or not at all; keys lower case.
const QHash<QString, QString>& other_language_names() {
    static const std::pair<std::u16string_view, const char*> LIST[] = {
        {u"français", "fra"},    {u"francais", "fra"},   {u"deutsch", "deu"},
        {u"español", "spa"},     {u"espanol", "spa"},    {u"castellano", "spa"},
        {u"castilian", "spa"},   {u"italiano", "ita"},   {u"português", "por"},
        {u"portugues", "por"},   {u"brazilian", "por"},  {u"nederlands", "nld"},
        {u"flemish", "nld"},     {u"svenska", "swe"},    {u"norsk", "nor"},
        {u"bokmål", "nob"},      {u"nynorsk", "nno"},    {u"dansk", "dan"},
        {u"suomi", "fin"},       {u"polski", "pol"},     {u"čeština", "ces"},
        {u"cestina", "ces"},     {u"slovenčina", "slk"}, {u"magyar", "hun"},
        {u"română", "ron"},      {u"romana", "ron"},     {u"türkçe", "tur"},
        {u"turkce", "tur"},      {u"greek", "ell"},      {u"ελληνικά", "ell"},
        {u"русский", "rus"},     {u"українська", "ukr"}, {u"български", "bul"},
        {u"српски", "srp"},      {u"srpski", "srp"},     {u"hrvatski", "hrv"},
        {u"slovenščina", "slv"}, {u"eesti", "est"},      {u"latviešu", "lav"},
        {u"lietuvių", "lit"},    {u"íslenska", "isl"},   {u"català", "cat"},
        {u"euskara", "eus"},     {u"galego", "glg"},     {u"עברית", "heb"},
        {u"العربية", "ara"},     {u"farsi", "fas"},      {u"فارسی", "fas"},
        {u"हिन्दी", "hin"},       {u"ไทย", "tha"},        {u"日本語", "jpn"},
        {u"中文", "zho"},        {u"简体中文", "zho"},   {u"繁體中文", "zho"},
        {u"mandarin", "zho"},    {u"cantonese", "yue"},  {u"한국어", "kor"},
        {u"malay", "msa"},       {u"melayu", "msa"},     {u"indonesia", "ind"},
        {u"filipino", "fil"},    {u"nepali", "nep"},     {u"swahili", "swa"},
    };
    // Built once, on the first call, and only read afterwards. Keys must be lower case and
    // composed, since language_by_full_name looks them up in that form.
    static const QHash<QString, QString> NAMES = [] {
        QHash<QString, QString> names;
        for (const auto& [name, code] : LIST)
            names.insert(QString::fromUtf16(name.data(), qsizetype(name.size())),
                         QLatin1String(code));
        return names;
    }();
    return NAMES;
}

const Language* language_by_full_name(const QString& lower_word) {
    // Names come composed or not (macOS hands out decomposed ones); the table is composed.
    const QString word = lower_word.normalized(QString::NormalizationForm_C);
    // This list goes first and its answer is final: "greek" gives "ell" without a try at the
    // reference names.
    if (const auto found = other_language_names().constFind(word);
        found != other_language_names().cend())
        return find_language(*found);
    // English reference names of the languages with a two-letter code: the others' names are
    // too often ordinary words ("Are", "Even", "Label").
    const Language* language = find_language(word);
    // An empty part1 means that the language has no two-letter code, so the match is dropped.
    return language && *language->part1.c_str() != '\0' ? language : nullptr;
}

// Two or three ASCII letters are read as a code, never as a name ("Ewe", "Lao").
bool may_be_full_name(const NameWord& word) {
    // The length limit holds for ASCII letters only, so a short name in another script, such as
    // "中文", still passes.
    return !(word.text.size() <= 3 && is_ascii_letters(word.text));
}

bool is_full_name(const NameWord& word) {
    return may_be_full_name(word) && language_by_full_name(lower(word)) != nullptr;
}

// Recognises the second half of a language tag: "BR" in "pt-BR", "Hans" in "zh-Hans" or "419" in
// "es-419". It needs "-" or "_" right before it and a language code as the previous word, so
// "pt.BR" does not count.
bool is_region_or_script(const QList<NameWord>& words, qsizetype index) {
    const NameWord& word = words[index];
    if (index == 0 || (word.before != u'-' && word.before != u'_'))
        return false;
    static const QRegularExpression PATTERN(QStringLiteral("^([A-Za-z]{2}|[A-Za-z]{4}|\\d{3})$"));
    return PATTERN.match(word.text).hasMatch() && is_language_code(words[index - 1]);
}

// Cuts at the last dot, so "Movie.en.srt" gives "Movie" and "en"; a name without a dot is used
// whole. The start offsets still fit the full name, as only its end is cut.
QList<NameWord> words_without_suffix(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name_words(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
}
} // namespace

bool is_ascii_letters(QStringView word) {
    for (const QChar c : word)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    // An empty word is not letters, although the loop finds nothing wrong with it.
    return !word.isEmpty();
}

QList<NameWord> name_words(QStringView text) {
    QList<NameWord> words;
    qsizetype start = -1;
    // Runs one step past the end, which counts as a separator and closes the last word. For
    // "a.bc", "a" closes at 1 with a null before, and "bc" closes at 4 with start 2 and before
    // ".". The size test comes first so that text[i] is not read there.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || is_word_separator(text[i]);
        if (!separator && start < 0)
            start = i;
        if (separator && start >= 0) {
            words.append({.text = text.sliced(start, i - start).toString(),
                          .start = start,
                          .before = start > 0 ? text[start - 1] : QChar()});
            start = -1;
        }
    }
    return words;
}

// Looks at the word and the one before it, so the caller must pass the whole list and a valid
// index.
bool is_never_a_language(const QList<NameWord>& words, qsizetype index) {
    const QString word = lower(words[index]);
    if (is_flag_word(word) || is_release_word(word))
        return true;
    if (index == 0)
        return false;
    const NameWord& previous = words[index - 1];
    // After a language, "hi" marks hearing impaired and not Hindi, as in "Movie.en.hi.srt".
    // Elsewhere it may still be the language.
    if (word == u"hi" && (is_language_code(previous) || is_full_name(previous)))
        return true;
    // A word hyphenated to a release term belongs to it: "ita" in "x264-ita" is ruled out, but in
    // "x264.ita" it is not.
    if (words[index].before == u'-' && is_release_word(lower(previous)))
        return true;
    return is_region_or_script(words, index);
}

// Searches from the end, so the last name wins: "The.French.Dispatch.Italian" gives Italian, not
// the French of the title. Codes such as "en" are skipped, and nullptr means that no full name was
// found.
const Language* language_from_full_name(const QList<NameWord>& words) {
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        if (!may_be_full_name(words[i]) || is_never_a_language(words, i))
            continue;
        if (const Language* language = language_by_full_name(lower(words[i])))
            return language;
    }
    return nullptr;
}

bool hearing_impaired_from_file_name(const QString& name) {
    const QList<NameWord> words = words_without_suffix(name);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = lower(words[i]);
        // "sdh" and "cc" are enough alone, while "hi" counts only where is_never_a_language rules
        // out Hindi.
        if (word == u"sdh" || word == u"cc" || (word == u"hi" && is_never_a_language(words, i)))
            return true;
    }
    return false;
}

// Needs "default" as a whole word in any letter case: "Movie.en.Default.srt" matches and
// "Movie.defaults.srt" does not.
bool default_from_file_name(const QString& name) {
    for (const NameWord& word : words_without_suffix(name))
        if (lower(word) == u"default")
            return true;
    return false;
}

} // namespace quillane
