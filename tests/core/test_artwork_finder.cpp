// Cover pictures beside a video: which one is taken, and why others are passed over (checked
// by their bytes, not their names).
#include "core/tags/artwork_finder.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
// QUILLANE_TEST_DATA has to be a string literal, since the compiler joins it to "/tags" here.
const QString kTags = QStringLiteral(QUILLANE_TEST_DATA "/tags");

// Files to create, relative to a folder: "name" gets the bytes of the test picture it names
// ("jpg", "png"), "text" gets text, "huge" a JPEG start padded past 10 MiB.
void make_files(const QString& root, const QStringList& files) {
    for (const QString& entry : files) {
        // An entry such as "ep.jpg=text" splits into the name "ep.jpg" and the kind "text". The
        // name's suffix has no say in the bytes written, so "Folder.JPG=png" can put a PNG under a
        // .JPG name.
        const QString name = entry.section('=', 0, 0);
        const QString kind = entry.section('=', 1);
        const QString path = QDir(root).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A QVERIFY that fails in this helper records the failure but returns only from the
        // helper; the calling test goes on without the remaining files.
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == "jpg" || kind == "png")
            f.write(read_file(kTags + "/cover." + kind));
        else if (kind == "huge") {
            f.write(read_file(kTags + "/cover.jpg"));
            // One byte over the limit is enough. The start is still a real JPEG, so size is the
            // one thing that can get this file passed over.
            QVERIFY(f.resize(COVER_MAX_BYTES + 1));
        } else
            f.write("not a picture");
    }
}
} // namespace

class TestArtworkFinder : public QObject {
    Q_OBJECT
private slots:
    void image_kinds_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind"); // -1: none
        QTest::newRow("JPEG") << read_file(kTags + "/cover.jpg") << int(ImageKind::Jpeg);
        QTest::newRow("PNG") << read_file(kTags + "/cover.png") << int(ImageKind::Png);
        QTest::newRow("GIF") << QByteArray("GIF89a....") << -1;
        // The PNG signature has eight bytes and this head has six of them, so a matching start
        // alone must not count as a PNG.
        QTest::newRow("PNG cut short") << QByteArray("\x89PNG\r\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        // The two bytes that open a JPEG are there, but plain text follows them: those two alone
        // do not make a JPEG.
        QTest::newRow("text") << QByteArray("\xFF\xD8 not") << -1;
    }
    void image_kinds() {
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        const auto found = image_kind(head);
        QCOMPARE(found ? int(*found) : -1, kind);
    }

    void finds_artwork_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("video"); // relative; the file itself need not exist
        QTest::addColumn<int>("season");    // -1: none
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("passed_over"); // relative paths with reasons
        // All three files are good pictures, so rank alone decides. The two that lose are not
        // reported, because passed_over is for candidates with something wrong.
        QTest::newRow("the video's own thumb first")
            << QStringList{"poster.jpg=jpg", "ep-thumb.jpg=jpg", "ep.jpg=jpg"} << "ep.mp4" << -1
            << "ep-thumb.jpg" << QStringList{};
        QTest::newRow("a PNG named .jpg, any letter case")
            << QStringList{"Folder.JPG=png"} << "ep.mp4" << -1 << "Folder.JPG" << QStringList{};
        // The reasons come in the order the candidates were tried: the video's own name, then
        // poster, then cover, which is the first one that holds up.
        QTest::newRow("not a picture and too large are passed over, with reasons")
            << QStringList{"ep.jpg=text", "poster.jpg=huge", "cover.png=png"} << "ep.mp4" << -1
            << "cover.png"
            << QStringList{"ep.jpg: not a JPEG or PNG image", "poster.jpg: larger than 10 MiB"};
        QTest::newRow("the season's poster in the show folder, before the show's")
            << QStringList{"Show/poster.jpg=jpg", "Show/season02-poster.jpg=jpg",
                           "Show/season01-poster.jpg=jpg"}
            << "Show/Season 1/ep.mp4" << 1 << "Show/season01-poster.jpg" << QStringList{};
        QTest::newRow("the season folder's own picture before the show folder's")
            << QStringList{"Show/poster.jpg=jpg", "Show/Season 1/folder.jpg=jpg"}
            << "Show/Season 1/ep.mp4" << 1 << "Show/Season 1/folder.jpg" << QStringList{};
        // poster.gif holds JPEG bytes and is still ignored, without a note: a file must have a
        // candidate's name before its bytes count.
        QTest::newRow("nothing fits") << QStringList{"other.jpg=jpg", "poster.gif=jpg"} << "ep.mp4"
                                      << -1 << "" << QStringList{};
    }
    void finds_artwork() {
        QFETCH(QStringList, files);
        QFETCH(QString, video);
        QFETCH(int, season);
        QFETCH(QString, chosen);
        QFETCH(QStringList, passed_over);
        QTemporaryDir dir;
        make_files(dir.path(), files);
        const ArtworkChoice choice =
            find_artwork(dir.filePath(video), season < 0 ? std::nullopt : std::optional(season));
        // An empty name is compared as an empty QString, because dir.filePath("") would give the
        // folder itself and not "no picture".
        QCOMPARE(choice.path, chosen.isEmpty() ? QString() : dir.filePath(chosen));
        QStringList relative;
        // Each note is a full path with its reason behind it. Treating the whole note as a path
        // strips the folder in front and leaves, for example, "ep.jpg: not a JPEG or PNG image".
        for (const QString& note : choice.passed_over)
            relative << QDir(dir.path()).relativeFilePath(note);
        QCOMPARE(relative, passed_over);
    }

    void cover_problems() {
        QTemporaryDir dir;
        make_files(dir.path(), {"a.jpg=jpg", "b.jpg=text"});
        QCOMPARE(cover_problem(dir.filePath("a.jpg")), std::nullopt);
        QCOMPARE(cover_problem(dir.filePath("b.jpg")), QStringLiteral("not a JPEG or PNG image"));
        QCOMPARE(cover_problem(dir.filePath("c.jpg")), QStringLiteral("not found"));
        // A folder exists but is no file, so it gets the same answer as a path that was never
        // created.
        QCOMPARE(cover_problem(dir.path()), QStringLiteral("not found"));
    }
};

QTEST_GUILESS_MAIN(TestArtworkFinder)
#include "test_artwork_finder.moc"
