// Output names from a template: the fields a library layout needs, folders, padding, and the
// names a file system refuses.
#include "core/batch/output_name.h"

#include <QTest>

using namespace quillane;

class TestOutputName : public QObject {
    Q_OBJECT

private slots:
    void names_data() {
        QTest::addColumn<QString>("name_template");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem");
        // With no folder given, the file goes beside its source in /dl. {video} is the source name
        // without its last suffix only, so the dots inside "Show.S01E02.x264" stay, and .mp4 is
        // added at the end.
        QTest::newRow("the default") << "{video}_new"
                                     << ""
                                     << "/dl/Show.S01E02.x264_new.mp4"
                                     << "";
        // A '/' in the template makes a folder, while the one in the title "Pilot/ Part 1" becomes
        // '_'. The ":02" pads season 1 to "01".
        QTest::newRow("a library's layout")
            << "{show}/Season {season:02}/{show} - S{season:02}E{episode:02} - {title}"
            << "/srv/TV"
            << "/srv/TV/The Show/Season 01/The Show - S01E02 - Pilot_ Part 1.mp4"
            << "";
        // The year comes out of the date tag: "2019-09-14" gives 2019.
        QTest::newRow("a year") << "{show} ({year})"
                                << "/srv"
                                << "/srv/The Show (2019).mp4"
                                << "";
        // Each refused character turns into one '_', so the name keeps its length and is not
        // rejected.
        QTest::newRow("refused characters in the template") << "a<b>c:d|e?f*g\"h"
                                                            << "/o"
                                                            << "/o/a_b_c_d_e_f_g_h.mp4"
                                                            << "";
        // names() leaves the show unset for this template. An empty value would give a folder
        // without a name, so the field is reported instead.
        QTest::newRow("a field without a value") << "{show}/{video}"
                                                 << ""
                                                 << ""
                                                 << "needs {show}";
        QTest::newRow("an unknown field") << "{series}"
                                          << ""
                                          << ""
                                          << "unknown field {series}";
        // A ".." part would lead outside /o, so no path is returned at all.
        QTest::newRow("a folder that climbs out") << "../{video}"
                                                  << "/o"
                                                  << ""
                                                  << "relative folder";
        // Two slashes in a row leave a part with no name between them.
        QTest::newRow("an empty folder") << "{video}//x"
                                         << "/o"
                                         << ""
                                         << "empty";
    }
    void names() {
        QFETCH(QString, name_template);
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QFETCH(QString, problem);
        JobTags tags;
        tags.title = "Pilot/ Part 1"; // a "/" in a value makes no folder
        tags.season = 1;
        tags.episode = 2;
        tags.date = "2019-09-14";
        // A pointer, so the show set below, after this line, is still seen by the call.
        JobTags* given = &tags;
        // Each template that uses {show} gets a value, except one that starts with
        // "{show}/{video}", the row for a missing value. A new row with that start would get no
        // show either.
        if (name_template.contains("{show}") && !name_template.startsWith("{show}/{video}"))
            tags.show = "The Show";
        const OutputName named =
            output_name_from_template(name_template, "/dl/Show.S01E02.x264.mkv", given, folder);
        // Refused rows expect an empty path, so a path and a problem cannot come together.
        QCOMPARE(named.path, path);
        // contains() is true for an empty text whatever the problem says, so rows without a
        // problem need the isEmpty() check.
        QVERIFY2(problem.isEmpty() ? named.problem.isEmpty() : named.problem.contains(problem),
                 qPrintable(named.problem));
    }
};

QTEST_GUILESS_MAIN(TestOutputName)
#include "test_output_name.moc"
