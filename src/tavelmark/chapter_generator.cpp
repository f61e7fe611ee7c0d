/*
 * Turns the chapter menu of a media report into OGM chapter text, which is returned or written to
 * chapters.txt. Menu entries whose key is a start time become chapters, sorted by time, and the
 * first menu that yields some is used. Names may carry language tags, in several languages at
 * once; one parser splits them both for choosing the name to show and for classifying a list as
 * tagged, numbered or named.
 */
#include "tavelmark/chapter_generator.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace tavelmark {

using quillane::MediaInfoReport;
using quillane::MediaInfoTrack;

namespace {

struct TaggedName {
    QString language; // empty when the name carries no tag
    QString name;
};

// "en:Chapter 1" -> ("en", "Chapter 1"); also region tags such as "pt-BR:".
std::optional<TaggedName> split_tag(const QString& text) {
    // The tag has to start the text in lower case, so "Part:One" is a plain name. The dot does not
    // match a line feed; chapters_of has already replaced line breaks by then.
    static const QRegularExpression tag(
        QStringLiteral("^([a-z]{2,3}(?:-[A-Za-z0-9]{2,8})?):(.*)$"));
    const auto m = tag.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return TaggedName{m.captured(1), m.captured(2).trimmed()};
}

// The names a menu entry holds. " - " joins languages only when every part carries a tag, so a
// name such as "Act 1 - The Beginning" stays whole.
std::vector<TaggedName> names_of(const QString& value) {
    // "en:One - de:Eins" gives two names. In "en:Act 1 - The Beginning" the second part has no
    // tag, so the parts are dropped and the whole value is read again as one name, "Act 1 - The
    // Beginning" in "en".
    const QStringList parts = value.split(QStringLiteral(" - "));
    std::vector<TaggedName> names;
    for (const QString& part : parts) {
        const auto tagged = split_tag(part.trimmed());
        if (!tagged) {
            names.clear();
            break;
        }
        names.push_back(*tagged);
    }
    // Whatever the value, even an empty one, at least one name is returned; the callers use
    // front() without a check.
    if (names.empty()) {
        const auto tagged = split_tag(value.trimmed());
        names.push_back(tagged ? *tagged : TaggedName{QString(), value.trimmed()});
    }
    return names;
}

bool has_tag(const ChapterEntry& chapter) {
    return !names_of(chapter.name).front().language.isEmpty();
}

// One name per chapter, in the language that the first tagged chapter names first, so that a
// list in two languages does not come out mixed.
QStringList display_names(const std::vector<ChapterEntry>& chapters) {
    // Stays empty when no chapter is tagged, and then matches the empty language of plain names.
    QString preferred;
    for (const ChapterEntry& c : chapters) {
        const auto names = names_of(c.name);
        if (!names.front().language.isEmpty()) {
            preferred = names.front().language;
            break;
        }
    }
    QStringList out;
    for (const ChapterEntry& c : chapters) {
        const auto names = names_of(c.name);
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const TaggedName& n) { return n.language == preferred; });
        // If the first tagged chapter is "de:Eins - en:One", a later "en:Two - de:Zwei" gives
        // "Zwei", while "en:Three" has no German name and falls back to its first, "Three".
        out << (it != names.end() ? it->name : names.front().name);
    }
    return out;
}

// The number of a generic name ("Chapter 01", "Kapitel 3", "Chap. 4", "7"), else absent.
std::optional<int> generic_number(const QString& name) {
    // The word is optional, but nothing may follow the number, so "Chapter 3: Home" is not
    // generic. Six digits at most keep the value within an int.
    static const QRegularExpression generic(
        QStringLiteral("^(?:(?:chapter|chapitre|kapitel|cap[ií]tulo|capitolo|hoofdstuk|"
                       "rozdzia[lł]|глава|chap\\.?|ch\\.?)\\s*)?(\\d{1,6})$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = generic.match(name.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// Menu keys are start times: "00_00_03500" is 00:00:03.500.
std::optional<qint64> start_of(const QString& key) {
    static const QRegularExpression time(QStringLiteral("^(\\d{1,3})_(\\d{2})_(\\d{2})(\\d{3})$"));
    const auto m = time.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    // "01_02_03500" gives (1 * 60 + 2) * 60 + 3 = 3723 seconds, so 3723500 ms.
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toInt()) * 60 +
            m.captured(3).toInt()) *
               1000 +
           m.captured(4).toInt();
}

// A name that holds a line break would end its OGM line early and start a line of its own.
QString one_line(const QString& name) {
    static const QRegularExpression line_breaks(QStringLiteral("[\\r\\n]+"));
    return QString(name).replace(line_breaks, QStringLiteral(" "));
}

std::vector<ChapterEntry> chapters_of(const MediaInfoTrack& menu) {
    std::vector<ChapterEntry> chapters;
    // A menu track can hold other fields as well; entries whose key is not a start time are passed
    // over.
    for (const auto& [key, value] : menu.to_data()) {
        if (const auto start = start_of(key))
            chapters.push_back(ChapterEntry{*start, one_line(value.toString())});
    }
    // The stable sort leaves chapters with the same start in the order the menu gave them.
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const ChapterEntry& a, const ChapterEntry& b) { return a.start_ms < b.start_ms; });
    return chapters;
}

// 3723500 gives "01:02:03.500". Two digits are a minimum for the hours, which do not wrap: 100
// hours print as "100".
QString ogm_time(qint64 ms) {
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

std::vector<ChapterEntry>
ChapterGenerator::_get_media_info_obj_chapters(const MediaInfoReport& media_info_obj) const {
    // Menus are not merged: one without timed entries is skipped, and those after the first match
    // are not read.
    for (const MediaInfoTrack& menu : media_info_obj.menu_tracks) {
        auto chapters = chapters_of(menu);
        if (!chapters.empty())
            return chapters;
    }
    return {};
}

std::optional<ChapterClassification>
ChapterGenerator::_determine_chapter_type(const std::vector<ChapterEntry>& chapters) const {
    if (chapters.empty())
        return std::nullopt;
    // One tagged name is enough. This has to come before the number test, which would see
    // "en:Chapter 1" as a name of its own and answer NAMED.
    if (std::any_of(chapters.begin(), chapters.end(), has_tag))
        return ChapterClassification{ChapterType::TAGGED};
    std::vector<int> numbers;
    // A single name that is not generic makes the whole list NAMED, however many numbered ones
    // stand beside it.
    for (const ChapterEntry& c : chapters) {
        const auto number = generic_number(c.name);
        if (!number)
            return ChapterClassification{ChapterType::NAMED};
        numbers.push_back(*number);
    }
    // These are the numbers of the first and last chapter by start time, not the smallest and
    // largest; gaps between them are not looked at.
    return ChapterClassification{ChapterType::NUMBERED, numbers.front(), numbers.back()};
}

std::optional<OgmChapters>
ChapterGenerator::generate_ogm_chapters(const MediaInfoReport& media_info_obj,
                                        const QString& output_path, bool write_to_file) const {
    const auto chapters = _get_media_info_obj_chapters(media_info_obj);
    if (chapters.empty())
        return std::nullopt;
    const QStringList names = display_names(chapters);
    QString text;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Numbering follows the position in the sorted list, not any number in the name: the first
        // is "01", the hundredth "100".
        const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("CHAPTER%1=%2\n").arg(number, ogm_time(chapters[i].start_ms));
        // Both values go into one arg() call, which replaces in a single pass, so a "%1" inside a
        // chapter name stays as it is.
        text += QStringLiteral("CHAPTER%1NAME=%2\n").arg(number, names[static_cast<qsizetype>(i)]);
    }
    if (!write_to_file)
        return text;

    const QString path = QDir(output_path).filePath(QStringLiteral("chapters.txt"));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure at any
    // of these steps leaves an existing chapters.txt as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw ChapterError(
            QStringLiteral("Could not write chapters to %1: %2").arg(path, file.errorString()));
    return ChapterFile{path};
}

} // namespace tavelmark
