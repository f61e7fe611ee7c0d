/*
 * Checks how the chapter menus of a MediaInfo report become OGM chapter text and a short label
 * such as "Named" or "Numbered (1 - 12)". Reports come either from real media files or from a menu
 * built in memory, which lets a test choose the chapter names freely. Both go through
 * auto_gen_chapters and determine_chapter_type, and the names are read back out of the text for
 * comparison. The last test calls ChapterGenerator directly and holds the file it writes against
 * the text of auto_gen_chapters.
 */
#include "core/media/auto_chapters.h"
#include "core/media/media_info.h"
#include "tavelmark/chapter_generator.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillane;
using tavelmark::ChapterGenerator;

namespace {
MediaInfoReport report_of(const char* name) {
    return get_media_info(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .report;
}

// A report whose one menu has a chapter every ten seconds with these names.
MediaInfoReport menu_report(const QStringList& names) {
    MediaInfoTrack menu(QStringLiteral("Menu"));
    menu.add_rendering(QStringLiteral("chapters_pos_begin"), QStringLiteral("94"));
    // The entry's name is its time, as hours, minutes and five digits for seconds with
    // milliseconds. Entry 7 gives 7 / 6 = 1 minute and 7 % 6 * 10000 = 10000, so "00_01_10000",
    // which is 70 seconds.
    for (qsizetype i = 0; i < names.size(); ++i)
        menu.add_rendering(QStringLiteral("00_%1_%2")
                               .arg(i / 6, 2, 10, QLatin1Char('0'))
                               .arg(i % 6 * 10000, 5, 10, QLatin1Char('0')),
                           names[i]);
    MediaInfoReport report;
    report.menu_tracks.push_back(menu);
    return report;
}

QStringList names_in(const QString& ogm) {
    QStringList names;
    for (const QString& line : ogm.split(QLatin1Char('\n'))) {
        // Time lines such as "CHAPTER02=00:00:03.500" have no "NAME=" and are skipped. Everything
        // after the first '=' is kept, so a name that contains a '=' itself comes back whole.
        if (line.contains(QStringLiteral("NAME=")))
            names << line.section(QLatin1Char('='), 1);
    }
    return names;
}
} // namespace

class TestAutoChapters : public QObject {
    Q_OBJECT
private slots:
    void mp4_with_two_menus_gives_each_chapter_once() {
        const MediaInfoReport report = report_of("video.mp4");
        // Both menus must be in the report, or the check below would not show that chapters found
        // twice are written once.
        QCOMPARE(report.menu_tracks.size(), 2u);
        QCOMPARE(auto_gen_chapters(report), QStringLiteral("CHAPTER01=00:00:00.000\n"
                                                           "CHAPTER01NAME=Opening Scene\n"
                                                           "CHAPTER02=00:00:03.500\n"
                                                           "CHAPTER02NAME=Main Part\n"
                                                           "CHAPTER03=00:00:07.000\n"
                                                           "CHAPTER03NAME=Credits\n"));
        QCOMPARE(determine_chapter_type(report), QStringLiteral("Named"));
    }

    void tagged_names_lose_their_language_prefix() {
        // The menu holds "en:Chapter 1", "de:Kapitel 2 - en:Chapter 2" and "Intro".
        const MediaInfoReport report = report_of("video_chapters.mkv");
        const auto text = auto_gen_chapters(report);
        // Stops the test when there is no text, since the lines below dereference the optional.
        QVERIFY(text);
        QCOMPARE(names_in(*text), QStringList({"Chapter 1", "Chapter 2", "Intro"}));
        QVERIFY(text->contains(QStringLiteral("CHAPTER02=00:00:03.500\n")));
        QCOMPARE(determine_chapter_type(report), QStringLiteral("Tagged"));
    }

    void file_without_chapters() {
        const MediaInfoReport report = report_of("audio.aac");
        QCOMPARE(auto_gen_chapters(report), std::nullopt);
        QCOMPARE(determine_chapter_type(report), std::nullopt);
        // A report with no tracks at all has no label either.
        QCOMPARE(determine_chapter_type(MediaInfoReport{}), std::nullopt);
        // A menu without time-stamped entries is no chapter list either.
        QCOMPARE(auto_gen_chapters(menu_report({})), std::nullopt);
    }

    void label_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("label");
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << QStringLiteral("Chapter %1").arg(i);
        // Twelve names take the numbers past one digit, so the label must hold the last number as
        // a value: 12, not 9.
        QTest::newRow("chapter 1 to 12") << twelve << "Numbered (1 - 12)";
        // The zeros are dropped because the label shows numbers: "01" becomes 1.
        QTest::newRow("zero-padded")
            << QStringList{"Chapter 01", "Chapter 02"} << "Numbered (1 - 2)";
        QTest::newRow("German, starting at 3")
            << QStringList{"Kapitel 3", "Kapitel 4"} << "Numbered (3 - 4)";
        QTest::newRow("bare numbers") << QStringList{"1", "2", "3"} << "Numbered (1 - 3)";
        // One name that is more than a word and a number makes the whole list "Named", even beside
        // "Chapter 1".
        QTest::newRow("one real name") << QStringList{"Chapter 1", "Opening"} << "Named";
        QTest::newRow("dash inside a name") << QStringList{"Act 1 - The Beginning"} << "Named";
        // A single tagged name is enough for "Tagged", and it outweighs the plain name beside it.
        QTest::newRow("a language tag") << QStringList{"Intro", "en:Chapter 2"} << "Tagged";
    }
    void label() {
        QFETCH(QStringList, names);
        QFETCH(QString, label);
        QCOMPARE(determine_chapter_type(menu_report(names)), label);
    }

    // A " - " separates languages only where the parts carry tags: "Act 1 - The Beginning" stays
    // whole, while "de:Ende - en:The End" gives its first part without the tag. The third chapter
    // has index 2, so its time is 20 seconds.
    void names_keep_dashes_and_pick_one_language() {
        const auto text = auto_gen_chapters(
            menu_report({"Act 1 - The Beginning", "de:Ende - en:The End", "fr:Générique"}));
        QVERIFY(text);
        QCOMPARE(names_in(*text),
                 QStringList({"Act 1 - The Beginning", "Ende", QString::fromUtf8("Générique")}));
        QVERIFY(text->contains(QStringLiteral("CHAPTER03=00:00:20.000\n")));
    }

    void line_breaks_in_names_keep_one_line_a_name() {
        const auto text = auto_gen_chapters(
            menu_report({"e~:Intro\r- de:Einleitung", "Two\nLines", "CRLF\r\nCHAPTER09=x"}));
        QVERIFY(text);
        // Three chapters of two lines each make six line ends. A break left inside a name would
        // add to the count, and the text after it, here "CHAPTER09=x", would read as a chapter
        // line of its own.
        QCOMPARE(text->count(QLatin1Char('\n')), 6);
        QVERIFY(!text->contains(QLatin1Char('\r')));
        // Each break becomes one space, the pair CR LF too. "e~" is not taken as a language tag,
        // so the first name keeps both of its parts.
        QCOMPARE(names_in(*text),
                 QStringList({"e~:Intro - de:Einleitung", "Two Lines", "CRLF CHAPTER09=x"}));
    }

    void generator_classification_and_file_output() {
        const ChapterGenerator generator;
        const auto numbered = generator._determine_chapter_type(
            generator._get_media_info_obj_chapters(menu_report({"Chapter 5", "Chapter 9"})));
        QVERIFY(numbered);
        QCOMPARE(numbered->type, tavelmark::ChapterType::NUMBERED);
        // The two numbers are those of the first and last names; 5 and 9 need not be neighbours
        // for the list to count as numbered.
        QCOMPARE(numbered->first_number, 5);
        QCOMPARE(numbered->last_number, 9);
        QCOMPARE(generator._determine_chapter_type({}), std::nullopt);

        QTemporaryDir dir;
        const MediaInfoReport report = report_of("video.mp4");
        const auto written = generator.generate_ogm_chapters(report, dir.path(), true);
        // The result is an optional around a variant, so it is tested for a value first and then
        // for the file alternative; std::get below relies on both.
        QVERIFY(written && std::holds_alternative<tavelmark::ChapterFile>(*written));
        QFile file(std::get<tavelmark::ChapterFile>(*written).path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must hold the same text as auto_gen_chapters gives for this report, read back
        // as UTF-8.
        QCOMPARE(QString::fromUtf8(file.readAll()), auto_gen_chapters(report));
    }
};

QTEST_GUILESS_MAIN(TestAutoChapters)
#include "test_auto_chapters.moc"
