#include "core/media/language.h"

#include <QTest>

#include <cstring>

using namespace quillane;

namespace {
QString part3_or_none(const Language* language) {
    return language ? language->part3_text() : QStringLiteral("none");
}
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void table_is_the_full_iso_639_3_list() {
        QVERIFY(ALL_LANGUAGES.size() > 7000);
        for (std::size_t i = 1; i < ALL_LANGUAGES.size(); ++i)
            QVERIFY(std::strcmp(ALL_LANGUAGES[i - 1].part3, ALL_LANGUAGES[i].part3) < 0);
        const Language& german = Language::from_part3(u"deu");
        QCOMPARE(german.name_text(), QStringLiteral("German"));
        QCOMPARE(QString(german.part1), QStringLiteral("de"));
        QCOMPARE(QString(german.part2b), QStringLiteral("ger"));
        QCOMPARE(QString(german.part2t), QStringLiteral("deu"));
        // Not in ISO 639-2: no part2 codes, no part1.
        const Language& ghotuo = Language::from_part3(u"aaa");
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
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError, Language::match(QString()));
        // A bibliographic or two-letter code is not a part3 code.
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError,
                                 Language::from_part3(QStringLiteral("ger")));
        QVERIFY_THROWS_EXCEPTION(LanguageNotFoundError, Language::from_part3(QStringLiteral("de")));
        try {
            Language::from_part3(QStringLiteral("zzq"));
            QFAIL("no error");
        } catch (const QuillaneError& e) {
            QVERIFY(e.message().contains(QStringLiteral("zzq")));
        }
    }

    void detect_language_from_filename_data() {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("part3");
        QTest::newRow("code and extension only") << "en.srt"
                                                 << "none";
        QTest::newRow("lower case beats upper case") << "Show.ENG.de.srt"
                                                     << "deu";
        QTest::newRow("first of equal priority") << "Show.en.ja.srt"
                                                 << "eng";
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
        QTest::newRow("upper-case word never") << "Show.ENGLISH.srt"
                                               << "none";
        QTest::newRow("token with a digit") << "Show.h264.mkv"
                                            << "none";
        QTest::newRow("letter outside A-Z") << QString::fromUtf8("Show.dé.srt") << "none";
        QTest::newRow("unknown code skipped") << "Show.qx.ENG.srt"
                                              << "eng";
        QTest::newRow("only the last dot is the extension") << "Show.de.en"
                                                            << "deu";
    }
    void detect_language_from_filename() {
        QFETCH(QString, filename);
        QFETCH(QString, part3);
        QCOMPARE(part3_or_none(quillane::detect_language_from_filename(filename)), part3);
    }

    void full_language_str() {
        QCOMPARE(get_full_language_str(QStringLiteral("EN")), QStringLiteral("English"));
        QCOMPARE(get_full_language_str(QStringLiteral("jpn")), QStringLiteral("Japanese"));
        QCOMPARE(get_full_language_str(QString()), std::nullopt);
        QCOMPARE(get_full_language_str(QStringLiteral("en-US")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
