/*
 * Checks the language table, the lookups by code and name, and the guessing of a language and
 * flags from file names. Lookups on the table throw when they find nothing, while the file name
 * functions report a miss as a null pointer or false. Many rows hold words that are also valid
 * language codes, so they test which reading wins: a code, a region, a flag, a release word or a
 * full name. A change to one of these priorities is likely to show up in several rows.
 */
#include "core/media/file_name_words.h"
#include "core/media/language.h"

#include <QTest>

#include <cstring>

using namespace quillane;

namespace {
// Turns a null result into the text none, so that hits and misses can share one expected column.
QString part3_or_none(const Language* language) {
    return language ? language->part3_text() : QStringLiteral("none");
}
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void table_is_the_full_iso_639_3_list() {
        QVERIFY(ALL_LANGUAGES.size() > 7000);
        // Strictly ascending part3 codes mean the table is sorted and holds no duplicate; the loop
        // starts at 1 because each entry is compared with the one before it.
        for (std::size_t i = 1; i < ALL_LANGUAGES.size(); ++i)
            QVERIFY(std::strcmp(ALL_LANGUAGES[i - 1].part3, ALL_LANGUAGES[i].part3) < 0);
        // German has different codes in every field, ger being the bibliographic one and deu the
        // terminological one, so swapped columns would show.
        const Language& german = Language::from_part3(u"deu");
        QCOMPARE(german.name_text(), QStringLiteral("German"));
        QCOMPARE(QString(german.part1), QStringLiteral("de"));
        QCOMPARE(QString(german.part2b), QStringLiteral("ger"));
        QCOMPARE(QString(german.part2t), QStringLiteral("deu"));
        // Not in ISO 639-2: no part2 codes, no part1.
        const Language& ghotuo = Language::from_part3(u"aaa");
        // The three codes are joined, so the result is empty only if every one of them is.
        QCOMPARE(QString(ghotuo.part2b) + ghotuo.part2t + ghotuo.part1, QString());
        // In ISO 639-2 without a separate bibliographic code.
        QCOMPARE(QString(Language::from_part3(QStringLiteral("eng")).part2b),
                 QStringLiteral("eng"));
    }

    void match_by_every_code_and_name_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part3");
        QTest::newRow("part1") << "fr"
                               << "fra";
        QTest::newRow("part2b") << "fre"
                                << "fra";
        QTest::newRow("part2t") << "fra"
                                << "fra";
        QTest::newRow("part3 only") << "yue"
                                    << "yue";
        QTest::newRow("name") << "Japanese"
                              << "jpn";
        QTest::newRow("name lower case") << "english"
                                         << "eng";
        QTest::newRow("non-ASCII name") << QString::fromUtf8("Arbëreshë Albanian") << "aae";
        // "tha" is the code of Thai and the name of another language: codes come first.
        QTest::newRow("code before name") << "tha"
                                          << "tha";
    }
    void match_by_every_code_and_name() {
        QFETCH(QString, text);
        QFETCH(QString, part3);
        QCOMPARE(Language::match(text).part3_text(), part3);
    }

    void lookups_that_find_nothing_throw() {
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError, Language::match(QStringLiteral("xx")));
        // Entries such as aaa have empty part1 and part2 codes; an empty search text must not
        // match those.
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError, Language::match(QString()));
        // A bibliographic or two-letter code is not a part3 code.
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError,
                                 Language::from_part3(QStringLiteral("ger")));
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError, Language::from_part3(QStringLiteral("de")));
        try {
            Language::from_part3(QStringLiteral("zzq"));
            // Reached only if the lookup returned; the handler below checks that the message
            // repeats the code that was asked for.
            QFAIL("no error");
        } catch (const QuillaneError& e) {
            QVERIFY(e.message().contains(QStringLiteral("zzq")));
        }
    }

    void detect_language_from_filename_data() {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("part3");
        // Without its extension the name is just en, with no separator on either side, and is not
        // taken as a code. Fr_Show and Show-ja below each have one.
        QTest::newRow("code and extension only") << "en.srt"
                                                 << "none";
        // ENG stands first, yet de wins: case is weighed before position.
        QTest::newRow("lower case beats upper case") << "Show.ENG.de.srt"
                                                     << "deu";
        QTest::newRow("first of equal priority") << "Show.en.ja.srt"
                                                 << "eng";
        // The dot between en and fr closes the match for en and can't open another for fr; en is
        // the answer either way.
        QTest::newRow("separator taken by previous match") << "show.en.fr.x.srt"
                                                           << "eng";
        QTest::newRow("at the start, mixed case") << "Fr_Show.srt"
                                                  << "fra";
        QTest::newRow("at the end") << "Show-ja.ass"
                                    << "jpn";
        QTest::newRow("no extension") << "movie_de"
                                      << "deu";
        QTest::newRow("four letters never") << "Show.forced.srt"
                                            << "none";
        // No code is found in it; the full name speaks then.
        QTest::newRow("upper-case word is no code") << "Show.ENGLISH.srt"
                                                    << "eng";
        QTest::newRow("token with a digit") << "Show.h264.mkv"
                                            << "none";
        QTest::newRow("letter outside A-Z") << QString::fromUtf8("Show.dé.srt") << "none";
        // qx has the shape of a code but is in no table, so the search goes on to the next
        // candidate instead of giving up.
        QTest::newRow("unknown code skipped") << "Show.qx.ENG.srt"
                                              << "eng";
        // The final .en is cut off as an extension, which leaves de as the code.
        QTest::newRow("only the last dot is the extension") << "Show.de.en"
                                                            << "deu";
        // Words between spaces are a title's, not codes or names: the expressions' separators
        // only.
        QTest::newRow("title words between spaces")
            << "The Show - S01E03 - The Long Night.mp4"
            << "none";
        QTest::newRow("full name between spaces") << "Show - English Lessons.srt"
                                                  << "none";
        QTest::newRow("code after a spaced title") << "Some Show - 3x07.pt-BR.srt"
                                                   << "por";
    }
    void detect_language_from_filename() {
        QFETCH(QString, filename);
        QFETCH(QString, part3);
        QCOMPARE(part3_or_none(quillane::detect_language_from_filename(filename)), part3);
    }

    // Names that subtitle downloads and releases really have. Flag words are flags, release
    // words and groups never name a language, a region or script does not hide it, and a full
    // name speaks where no code does.
    void names_from_the_wild_data() {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("part3");
        QTest::addColumn<QString>("flags"); // "hi" hearing impaired, "default"
        // A typical release name to put in front of the language part; nothing in it may be read
        // as a language.
        const QString show = QStringLiteral("Some.Show.S03E07.720p.HDTV.x264-FOO");
        // Leaving out flags means that neither flag is expected. The file name is a QString
        // because some hold letters outside Latin-1, which the other two columns never do.
        auto row = [](const char* name, const QString& filename, const char* part3,
                      const char* flags = "") {
            QTest::newRow(name) << filename << QString::fromLatin1(part3)
                                << QString::fromLatin1(flags);
        };
        row("English name", show + ".English.srt", "eng");
        row("native name", show + QStringLiteral(u".Français.srt"), "fra");
        // Here the cedilla is a separate combining mark, so the name equals the one in the row
        // above only once both are normalized.
        row("native name, decomposed", QStringLiteral(u"Show.Français.srt"), "fra");
        row("native name before forced", show + ".Deutsch.forced.srt", "deu");
        row("native name, upper case", "Show.ESPAÑOL.srt", "spa");
        row("native name, Cyrillic", QStringLiteral(u"Show.Русский.srt"), "rus");
        row("native name, Japanese", QStringLiteral(u"Show.日本語.srt"), "jpn");
        row("native name, Dutch", "Show_Nederlands.srt", "nld");
        // The standard's name for ell is Modern Greek (1453-), so plain Greek can't be found by
        // comparing with that name alone.
        row("English name the table words otherwise", "Show.Greek.srt", "ell");
        // Full names go the other way from codes: the last one wins, because a title containing a
        // language name stands before the real one.
        row("last full name wins", "Show.English.Game.S01E01.French.srt", "fra");
        // A code is preferred even where a full name comes earlier.
        row("code before full name", "Show.French.en.srt", "eng");
        row("numbered file in an episode folder", "2_English.srt", "eng");
        row("sdh after a code", show + ".en.sdh.srt", "eng", "hi");
        row("cc after a code", show + ".en.cc.srt", "eng", "hi");
        row("hi after a code", show + ".eng.hi.srt", "eng", "hi");
        // Lower case normally beats upper case, so hi would win as Hindi over ENG unless it is
        // first recognized as a flag following a language.
        row("hi after an upper-case code", "Show.ENG.hi.srt", "eng", "hi");
        row("sdh after an upper-case code", "Show.EN.sdh.srt", "eng", "hi");
        row("SDH after a full name", "Show.English.SDH.srt", "eng", "hi");
        row("hi after a full name", "Show.English.hi.srt", "eng", "hi");
        // sdh is also the code of a language, Southern Kurdish, but is read as a flag even with no
        // language before it.
        row("sdh alone", show + ".sdh.srt", "none", "hi");
        // With nothing before it to qualify, hi keeps its meaning as a code and sets no flag;
        // compare the rows above where it follows a language.
        row("hi alone is Hindi", "Show.hi.srt", "hin");
        row("default", show + ".en.default.srt", "eng", "default");
        // bar is a real code, Bavarian, as lol and tgx in the next rows are codes too. Their place
        // after the codec or source word marks them as group names.
        row("release group", "some.show.s03e07.web.h264-bar.srt", "none");
        row("release group, upper case", "Show.S01E01.HDTV.x264-LOL.srt", "none");
        row("release group after WEB-DL", "Show.S01E01.1080p.WEB-DL.H264-TGX.srt", "none");
        row("group, then a code", "Show.S01E01.720p.WEB-GRP.eng.srt", "eng");
        // DTS and AAC are both valid part3 codes as well as sound formats; the format reading has
        // to win.
        row("sound words", "Show.S01E01.DTS.AAC.srt", "none");
        row("picture word", "Show.2160p.DV.srt", "none");
        row("region", "Some Show - 3x07.pt-BR.srt", "por");
        row("script", "Some Show - 3x07.zh-Hans.srt", "zho");
        // br is Breton and in lower case would beat PT, so it must be seen as the region belonging
        // to PT. The next row does the same with tw, the code of Twi.
        row("lower-case region after an upper-case code", "Show.PT-br.srt", "por");
        row("lower-case region, underscore", "Show.ZH_tw.srt", "zho");
        row("numeric region", "Show.es-419.srt", "spa");
        // Even is the name of a language in the full table, so searching file names for every name
        // in the table would give a false hit here.
        row("a word that names a minor language is no name", "Show.Even.Stevens.srt", "none");
    }
    void names_from_the_wild() {
        QFETCH(QString, filename);
        QFETCH(QString, part3);
        QFETCH(QString, flags);
        QCOMPARE(part3_or_none(quillane::detect_language_from_filename(filename)), part3);
        // Both functions are checked in every row, so a row marked hi also proves that default
        // stays off, and the reverse.
        QCOMPARE(hearing_impaired_from_file_name(filename), flags == u"hi");
        QCOMPARE(default_from_file_name(filename), flags == u"default");
    }

    void full_language_str() {
        QCOMPARE(get_full_language_str(QStringLiteral("EN")), QStringLiteral("English"));
        QCOMPARE(get_full_language_str(QStringLiteral("jpn")), QStringLiteral("Japanese"));
        // Unlike Language::match, this lookup answers a miss with nullopt instead of throwing. A
        // tag with a region, en-US, counts as a miss and is not cut down to en.
        QCOMPARE(get_full_language_str(QString()), std::nullopt);
        QCOMPARE(get_full_language_str(QStringLiteral("en-US")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
