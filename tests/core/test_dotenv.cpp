#include "core/settings/dotenv.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

class TestDotenv : public QObject {
    Q_OBJECT
private slots:
    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // name=value pairs
        // Spaces around the name and the value go, and so does the carriage return; C= yields a
        // pair with an empty value rather than no pair.
        QTest::newRow("plain, blank lines and comments")
            << "# comment\n\nA=1\n  B = two words  \r\nC="
            << QStringList{"A=1", "B=two words", "C="};
        // Double quotes decode \n and \", single quotes keep backslash and dollar as they are. A
        // quoted value ends at its closing quote, so 'it''s' gives it.
        QTest::newRow("quotes") << "A=\"x # y\"\nB='it''s'\nC=\"a\\nb\\\"c\"\nD='$HOME \\n'"
                                << QStringList{"A=x # y", "B=it", "C=a\nb\"c", "D=$HOME \\n"};
        // A # opens a comment after a space, but inside a word, as in val#ue, it belongs to the
        // value.
        QTest::newRow("inline comment")
            << "A=value # note\nB=val#ue" << QStringList{"A=value", "B=val#ue"};
        // Lines with no = or with nothing before it are skipped without stopping the parse, so B
        // after them still arrives.
        QTest::newRow("export and odd lines")
            << "export A=1\nnot a line\n=nothing\nB =2" << QStringList{"A=1", "B=2"};
        // BASE comes from an earlier line, SET from the lookup, and an unknown name becomes empty
        // unless :- gives a fallback. Single quotes turn references off.
        QTest::newRow("references")
            << "BASE=/opt\nP=${BASE}/bin:${SET}\nQ=\"${MISSING}x\"\nR='${BASE}'\nS=${MISSING:-fb}"
            << QStringList{"BASE=/opt", "P=/opt/bin:from-env", "Q=x", "R=${BASE}", "S=fb"};
        QTest::newRow("the environment wins in references")
            << "SET=file\nT=${SET}" << QStringList{"SET=file", "T=from-env"};
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const auto env = [](const QString& name) -> std::optional<QString> {
            if (name == "SET")
                return QStringLiteral("from-env");
            return std::nullopt;
        };
        QStringList got;
        // Pairs are collected in the order returned, so the comparison checks file order too.
        for (const auto& [name, value] : parse_dotenv(text, env))
            got.append(name + '=' + value);
        QCOMPARE(got, expected);
    }

    void nearest_file_loads_without_replacing() {
        QTemporaryDir tmp;
        const QDir root(tmp.path());
        QVERIFY(root.mkpath("a/b/c"));
        QCOMPARE(find_dotenv(root.filePath("a/b/c")), std::nullopt);
        write_file(root.filePath(".env"), "QUILLANE_TEST_OUTER=1\n");
        write_file(root.filePath("a/.env"),
                   "QUILLANE_TEST_NEW=fresh\nQUILLANE_TEST_KEPT=file\n"
                   "QUILLANE_TEST_REF=${QUILLANE_TEST_KEPT}-${QUILLANE_TEST_NEW}\n");
        QVERIFY(root.mkpath("a/b/.env")); // a folder of that name is not the file
        // Set before loading, so the file's KEPT=file must give way. REF then expands to
        // process-fresh: the first half from the process, the second from the file's own earlier
        // line.
        qputenv("QUILLANE_TEST_KEPT", "process");
        QCOMPARE(find_dotenv(root.filePath("a/b/c")), root.filePath("a/.env"));
        QCOMPARE(load_nearest_dotenv(root.filePath("a/b/c")), root.filePath("a/.env"));
        QCOMPARE(qgetenv("QUILLANE_TEST_NEW"), QByteArray("fresh"));
        QCOMPARE(qgetenv("QUILLANE_TEST_KEPT"), QByteArray("process"));
        QCOMPARE(qgetenv("QUILLANE_TEST_REF"), QByteArray("process-fresh"));
        QVERIFY(!qEnvironmentVariableIsSet("QUILLANE_TEST_OUTER")); // only the nearest file
    }
};

// The test class is declared in a .cpp, so the generated .moc has to be included here for its
// Q_OBJECT code to be linked.
QTEST_GUILESS_MAIN(TestDotenv)
#include "test_dotenv.moc"
