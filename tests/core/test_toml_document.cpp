/*
 * Drives TomlDocument over raw bytes: a text is parsed, set() changes one value, and text() must
 * give back the rest as it was, comments, spacing and line ends included. Each edit row pairs a
 * text with the exact bytes expected after the edit; the result is then read with get() and parsed
 * once more. The other tests cover reading by kind, edits that throw, and texts the constructor
 * refuses.
 */
#include "core/settings/toml_document.h"

#include <QTest>

using namespace quillane;

Q_DECLARE_METATYPE(TomlValue)

class TestTomlDocument : public QObject {
    Q_OBJECT
private slots:
    void edits_touch_only_their_value_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<TomlValue>("value");
        QTest::addColumn<QByteArray>("after");

        // Only the bytes of 'Light' are replaced. The new value comes in double quotes whatever
        // quotes the old one had.
        QTest::newRow("literal string, comment behind")
            << QByteArray("[general]\ntheme   =   'Light'   # mine\nx=1\n") << "general"
            << "theme" << TomlValue(QString("Dark"))
            << QByteArray("[general]\ntheme   =   \"Dark\"   # mine\nx=1\n");
        // The letter \xC3\xA4 is one character but two bytes: the value starts at character 8 of
        // its line and at byte 9, so a position counted in characters would cut one byte early.
        QTest::newRow("non-ASCII before the value on its line")
            << QByteArray("[g]\n\"k\xC3\xA4y\" = 1\n") << "g" << QString::fromUtf8("k\xC3\xA4y")
            << TomlValue(qint64(42)) << QByteArray("[g]\n\"k\xC3\xA4y\" = 42\n");
        // A comment inside the array goes with it, the one behind the closing bracket stays. The
        // quote within y"z is escaped.
        QTest::newRow("multi-line array replaced")
            << QByteArray("[audio]\npreset_titles = [\n  'a', # one\n  'b',\n] # end\n[z]\n")
            << "audio"
            << "preset_titles" << TomlValue(QStringList{"x", "y\"z"})
            << QByteArray("[audio]\npreset_titles = [\"x\", \"y\\\"z\"] # end\n[z]\n");
        // Below the [general.sub] header the new key would belong to the sub-table. It also goes
        // above the blank line and the comment, which stay with that sub-table.
        QTest::newRow("new key after the last value, before a sub-table")
            << QByteArray("[general]\na = 1 # c\n\n# about sub\n[general.sub]\nb = 2\n")
            << "general"
            << "theme" << TomlValue(QString("Auto"))
            << QByteArray(
                   "[general]\na = 1 # c\ntheme = \"Auto\"\n\n# about sub\n[general.sub]\nb = 2\n");
        QTest::newRow("new key in an empty table")
            << QByteArray("[output]\n\n[other]\n") << "output"
            << "add_and_clear" << TomlValue(false)
            << QByteArray("[output]\nadd_and_clear = false\n\n[other]\n");
        // The last line has to be ended first, or the new header would run into a = 1.
        QTest::newRow("new table at the end, no final line feed")
            << QByteArray("# top\n[general]\na = 1") << "subtitle"
            << "preset_titles" << TomlValue(QStringList{})
            << QByteArray("# top\n[general]\na = 1\n\n[subtitle]\npreset_titles = []\n");
        // The added line takes the document's own line ending.
        QTest::newRow("CRLF kept")
            << QByteArray("[general]\r\na = 1\r\n") << "general"
            << "b" << TomlValue(1.5) << QByteArray("[general]\r\na = 1\r\nb = 1.5\r\n");
        // The mark must stay in front, and its three bytes count in positions. The literal is
        // split after \xBF because the letter a behind it would be read as another hex digit. The
        // line feed in the new value is written as an escape.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "a = 1\n[s]\nk = \"x\"\n")
                                         << "s"
                                         << "k" << TomlValue(QString("\xC3\xA9\n"))
                                         << QByteArray("\xEF\xBB\xBF"
                                                       "a = 1\n[s]\nk = \"\xC3\xA9\\n\"\n");
        // There is no [general] header to add under, and a new one would define the table twice,
        // so the key is written in dotted form next to its sibling.
        QTest::newRow("table made by dotted keys")
            << QByteArray("general.a = 1\n[x]\ny = 2\n") << "general"
            << "b" << TomlValue(true)
            << QByteArray("general.a = 1\ngeneral.b = true\n[x]\ny = 2\n");
        // A dotted key belongs to the root table, so it has to come before the first header.
        QTest::newRow("table made only by a sub-table header")
            << QByteArray("[general.sub]\ny = 2\n") << "general"
            << "b" << TomlValue(true) << QByteArray("general.b = true\n[general.sub]\ny = 2\n");
        QTest::newRow("key needing quotes, value of another type")
            << QByteArray("[s]\n\"my key\" = \"text\"\n") << "s"
            << "my key" << TomlValue(qint64(-3)) << QByteArray("[s]\n\"my key\" = -3\n");
    }
    void edits_touch_only_their_value() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(TomlValue, value);
        QFETCH(QByteArray, after);
        TomlDocument doc(before);
        doc.set(section, key, value);
        // The text is compared before get() is asked, so a wrong edit shows up as a difference in
        // bytes.
        QCOMPARE(doc.text(), after);
        QVERIFY(doc.get(section, key) == value);
        QCOMPARE(TomlDocument(doc.text()).text(), after); // the result parses again
    }

    void reads_values_by_kind() {
        const TomlDocument doc(
            "[s]\nb = true\ni = 7\nf = 2.5\nt = 'x'\nl = ['a', 1, 'b']\nd = 1979-05-27\n"
            "[s.sub]\nq = 1\n");
        QVERIFY(doc.get("s", "b") == TomlValue(true));
        QVERIFY(doc.get("s", "i") == TomlValue(qint64(7)));
        QVERIFY(doc.get("s", "f") == TomlValue(2.5));
        QVERIFY(doc.get("s", "t") == TomlValue(QString("x")));
        QVERIFY(doc.get("s", "l") == TomlValue(QStringList{"a", "b"})); // text entries only
        // A date and a sub-table are present but are no kind of TomlValue offered here, so they
        // read the same as a missing key.
        QVERIFY(!doc.get("s", "d"));
        QVERIFY(!doc.get("s", "sub"));
        QVERIFY(!doc.get("s", "missing"));
        QVERIFY(!doc.get("missing", "b"));
        QVERIFY(doc.has_table("s"));
    }

    void refuses_what_it_cannot_edit() {
        TomlDocument inline_table("general = {a = 1}\n");
        QVERIFY_THROWS_EXCEPTION(TomlEditError, inline_table.set("general", "b", qint64(2)));
        // A refused edit must leave the text as it was, not half changed.
        QCOMPARE(inline_table.text(), QByteArray("general = {a = 1}\n"));
        TomlDocument not_a_table("general = 5\n");
        QVERIFY_THROWS_EXCEPTION(TomlEditError, not_a_table.set("general", "b", qint64(2)));
    }

    void invalid_text_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("syntax") << QByteArray("[general\nx = 1\n");
        QTest::newRow("duplicate key") << QByteArray("a = 1\na = 2\n");
        // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("a = \"\xFF\xFE\"\n");
    }
    void invalid_text() {
        QFETCH(QByteArray, text);
        // The braces matter: with parentheses this statement would declare a variable called text
        // instead of parsing the column.
        QVERIFY_THROWS_EXCEPTION(TomlParseError, TomlDocument{text});
    }
};

QTEST_GUILESS_MAIN(TestTomlDocument)
#include "test_toml_document.moc"
