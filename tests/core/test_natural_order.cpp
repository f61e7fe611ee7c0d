/*
 * Checks that natural_less puts file names in the order a person expects: runs of digits compare
 * by their value, letters without regard to case, and names that tie on both still get one fixed
 * order. The table tests single pairs, and tests them the other way round too when the first name
 * should win. The sorting test then hands the function to std::sort, which needs a strict
 * ordering, and expects the same list from each starting order of five names.
 */
#include "core/batch/natural_order.h"

#include <QTest>

#include <algorithm>

using namespace quillane;

class TestNaturalOrder : public QObject {
    Q_OBJECT
private slots:
    void natural_less_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("a_first");
        QTest::newRow("episode 2 before 10") << "Show.S01E2.mp4"
                                             << "Show.S01E10.mp4" << true;
        QTest::newRow("episode 10 after 2") << "Show.S01E10.mp4"
                                            << "Show.S01E2.mp4" << false;
        // Compared as text, "010" would go first because '0' is below '9'; by value 9 is less than
        // 10.
        QTest::newRow("leading zeros count by value") << "E9"
                                                      << "E010" << true;
        // Converting either number to a 64-bit integer would overflow, so the digits have to be
        // compared without that, for example by their count once leading zeros are gone.
        QTest::newRow("numbers past 64 bits") << "n99999999999999999999"
                                              << "n100000000000000000000" << true;
        QTest::newRow("letter case ignored") << "apple"
                                             << "Banana" << true;
        // With case counted, 'S' would sort before 's' and episode 10 would come ahead of episode
        // 2.
        QTest::newRow("letter case ignored beside numbers") << "show e2"
                                                            << "Show E10" << true;
        // The capital É has the lower code (U+00C9 against U+00E9), so 'a' before 'z' decides only
        // if the two letters count as equal.
        QTest::newRow("non-ASCII letter case ignored")
            << QStringLiteral(u"éa") << QStringLiteral(u"Éz") << true;
        // By UTF-16 units a surrogate pair would sort before U+FFFD.
        QTest::newRow("code points beyond 16 bits")
            << QStringLiteral(u"x\uFFFD") << QStringLiteral(u"x\U0001F600") << true;
        QTest::newRow("digits before letters") << "a1"
                                               << "aa" << true;
        QTest::newRow("shorter name first") << "Show"
                                            << "Show.1" << true;
        // A name is not less than itself; std::sort relies on that.
        QTest::newRow("same name") << "Show"
                                   << "Show" << false;
        // The names tie once case is ignored, so a second comparison has to decide, here with the
        // capital first.
        QTest::newRow("equal but for case: still one order") << "A1"
                                                             << "a1" << true;
        QTest::newRow("equal but for zeros: still one order") << "a01"
                                                              << "a1" << true;
    }
    void natural_less() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, a_first);
        QCOMPARE(quillane::natural_less(a, b), a_first);
        // Both ways true would break sorting. Rows that expect false skip this, since for equal
        // names both ways are rightly false.
        if (a_first)
            QVERIFY(!quillane::natural_less(b, a));
    }

    void sorting_gives_one_order_whatever_the_input_order() {
        // Three of the names are the same "show e2" but for case and zeros, so their places depend
        // on the tie-break alone.
        QStringList names{QStringLiteral("Show E10"), QStringLiteral("show e2"),
                          QStringLiteral("Show E2"), QStringLiteral("Show E02"),
                          QStringLiteral("Show E1")};
        const QStringList expected{QStringLiteral("Show E1"), QStringLiteral("Show E02"),
                                   QStringLiteral("Show E2"), QStringLiteral("show e2"),
                                   QStringLiteral("Show E10")};
        // next_permutation reaches all 120 orders only when it starts from the lowest one by the
        // plain QString comparison, which is why this sort does not use natural_less.
        std::sort(names.begin(), names.end());
        do {
            QStringList sorted = names;
            // Sorting a copy leaves names as it is, for next_permutation to go on from.
            std::sort(sorted.begin(), sorted.end(), quillane::natural_less);
            QCOMPARE(sorted, expected);
        } while (std::next_permutation(names.begin(), names.end()));
    }
};

QTEST_GUILESS_MAIN(TestNaturalOrder)
#include "test_natural_order.moc"
