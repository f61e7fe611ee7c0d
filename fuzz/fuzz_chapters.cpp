// Chapter menus -> OGM chapter text and the kind of chapter names. The text has two lines a
// chapter, numbered from 01, times in order and equal to the menu's, one line for each name;
// numbered chapters report the numbers of their first and last names.
#include "fuzz_check.h"

#include "tavelmark/chapter_generator.h"

#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillane;
using namespace tavelmark;

namespace {

// max limits bytes, not characters. Invalid UTF-8 becomes replacement characters, and line ends
// may occur anywhere in the result.
QString random_text(FuzzedDataProvider& fdp, size_t max) {
    const std::string bytes = fdp.ConsumeRandomLengthString(max);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// A menu key: mostly a start time as MediaInfo writes it ("00_01_02500"), sometimes any text.
QString random_key(FuzzedDataProvider& fdp) {
    // One value in eight takes this branch. Exhausted input yields 0 as well, so late keys come
    // out as empty text.
    if (fdp.ConsumeIntegralInRange(0, 7) == 0)
        return random_text(fdp, 16);
    // The widths are minimums: hours of 999 keep their three digits.
    return QStringLiteral("%1_%2_%3%4")
        .arg(fdp.ConsumeIntegralInRange(0, 999), 2, 10, QLatin1Char('0'))
        .arg(fdp.ConsumeIntegralInRange(0, 59), 2, 10, QLatin1Char('0'))
        .arg(fdp.ConsumeIntegralInRange(0, 59), 2, 10, QLatin1Char('0'))
        .arg(fdp.ConsumeIntegralInRange(0, 999), 3, 10, QLatin1Char('0'));
}

// Inverse of the written time: "01:02:03.500" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 =
// 3723500. Text that does not split into four parts gives -1.
qint64 ms_of(const QString& ogm_time) {
    const QStringList parts = ogm_time.split(QRegularExpression(QStringLiteral("[:.]")));
    if (parts.size() != 4)
        return -1;
    return ((parts[0].toLongLong() * 60 + parts[1].toInt()) * 60 + parts[2].toInt()) * 1000 +
           parts[3].toInt();
}

} // namespace

// The chapter list read from the random menus is the reference: the generated text and the
// reported kind are both compared with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    MediaInfoReport report;
    for (int menus = fdp.ConsumeIntegralInRange(1, 2); menus > 0; --menus) {
        MediaInfoTrack menu(QStringLiteral("Menu"));
        // Zero entries are allowed, so the case without chapters is reached too.
        for (int n = fdp.ConsumeIntegralInRange(0, 12); n > 0; --n)
            menu.add_rendering(random_key(fdp), random_text(fdp, 48));
        report.menu_tracks.push_back(std::move(menu));
    }

    const ChapterGenerator generator;
    const std::vector<ChapterEntry> chapters = generator._get_media_info_obj_chapters(report);
    // Starting at 1 also copes with an empty list; equal start times are accepted.
    for (size_t i = 1; i < chapters.size(); ++i)
        fuzz_check(chapters[i - 1].start_ms <= chapters[i].start_ms, "chapters in time order");

    const auto ogm = generator.generate_ogm_chapters(report, QString(), false);
    fuzz_check(ogm.has_value() == !chapters.empty(), "text exactly when there are chapters");
    if (ogm) {
        // std::get throws if the result holds another type, which ends the run as a finding too.
        const QString& text = std::get<QString>(*ogm);
        fuzz_check(text.endsWith(QLatin1Char('\n')), "the text ends with a line end", text);
        // The final line end is removed first, as split would otherwise add an empty last element
        // and make the count odd.
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        // A line end left inside a name would show up here as an extra line. The check also guards
        // the indexing by 2 * i and 2 * i + 1 below.
        fuzz_check(lines.size() == qsizetype(chapters.size() * 2), "two lines a chapter", text);
        for (size_t i = 0; i < chapters.size(); ++i) {
            const QString number = QStringLiteral("CHAPTER%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            const QString& time_line = lines[qsizetype(2 * i)];
            const QString& name_line = lines[qsizetype(2 * i + 1)];
            // For "CHAPTER01=" the number part has 9 characters, so the time starts at 10, after
            // the equals sign.
            fuzz_check(time_line.startsWith(number + QLatin1Char('=')) &&
                           ms_of(time_line.mid(number.size() + 1)) == chapters[i].start_ms,
                       "a time line holds the chapter's start", time_line);
            fuzz_check(name_line.startsWith(number + QStringLiteral("NAME=")) &&
                           !name_line.contains(QLatin1Char('\r')),
                       "a name line holds one name", name_line);
        }
    }

    const auto kind = generator._determine_chapter_type(chapters);
    fuzz_check(kind.has_value() == !chapters.empty(), "a kind exactly when there are chapters");
    if (kind && kind->type == ChapterType::NUMBERED) {
        // Takes the digits that end the name, trailing space allowed: "Chapter 07 " gives 7. A
        // name without them gives 0, since an empty capture does not convert.
        static const QRegularExpression digits(QStringLiteral("(\\d+)\\s*$"));
        const auto number_of = [&](const ChapterEntry& c) {
            return digits.match(c.name).captured(1).toInt();
        };
        // front() and back() need a chapter, which the check above has established for any kind.
        fuzz_check(kind->first_number == number_of(chapters.front()) &&
                       kind->last_number == number_of(chapters.back()),
                   "numbered chapters report their first and last numbers");
    }
    return 0;
}
