// The whole road through the real main window with the real MP4Box, when it is on the PATH; the
// file it writes is checked with MediaInfo.
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "support/page_test_setup.h"
#include "support/user_road.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
QString media(const char* name) {
    // canonicalFilePath resolves links and gives an empty string when the file does not exist.
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

QString find_mp4box() {
    // The two spellings are different names on a case-sensitive file system. The result is empty
    // when neither is found.
    const QString lower = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
    return lower.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("MP4Box")) : lower;
}

QString field(const MediaInfoTrack& track, const char* key) {
    // A missing key reads as an empty string, so callers cannot tell it from an empty value.
    return track.get(QLatin1String(key)).value_or(QString());
}

// Whether any rendering of the track's language is `name` ("English", ...).
bool has_language(const MediaInfoTrack& track, const QString& name) {
    // A track without a language list counts as not having the language.
    return track.get_list(QStringLiteral("other_language")).value_or(QStringList()).contains(name);
}
} // namespace

class TestEndToEndRealMp4box : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

private slots:
    void initTestCase() {
        prepare_page_test();
    }

    void video_to_mp4_file() {
        const QString mp4box = find_mp4box();
        // Skipping comes before the settings are changed or a window is opened, so a machine
        // without the program reports a skip and not a failure.
        if (mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box end-to-end test did not run");
        Conf().set_mp4box_path(mp4box);

        const QString output_path = _tmp.filePath(QStringLiteral("movie.mp4"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        road::UserRoad user(window);
        QVERIFY(user.has_pages());
        user.queue_video_with_srt(media("video.mp4"), media("subs.srt"), output_path);
        // A failed check inside the helper leaves only the helper. Without this return the test
        // would go on to run a queue that may hold no job.
        if (QTest::currentTestFailed())
            return;
        user.run_queue(60000);
        if (QTest::currentTestFailed())
            return;
        // size() is 0 for a missing file as well, so this covers both no output and empty output.
        QVERIFY(QFileInfo(output_path).size() > 0);

        const MediaInfoReport report = get_media_info(output_path).report;
        QCOMPARE(report.video_tracks.size(), size_t(1));
        QCOMPARE(report.audio_tracks.size(), size_t(2));
        QCOMPARE(report.text_tracks.size(), size_t(2));
        const MediaInfoTrack& video = report.video_tracks[0];
        // A part match is enough, so text around the title does no harm; on failure the title that
        // was read is printed.
        QVERIFY2(field(video, "title").contains(road::VIDEO_TITLE),
                 qPrintable(field(video, "title")));

        // Tracks in the order of the pages, with what the pages said of them.
        const MediaInfoTrack& stereo = report.audio_tracks[0];
        const MediaInfoTrack& commentary = report.audio_tracks[1];
        QVERIFY(has_language(stereo, "English"));
        QVERIFY(has_language(commentary, "Japanese"));
        QVERIFY2(field(stereo, "title").contains(QStringLiteral("Stereo")),
                 qPrintable(field(stereo, "title")));
        QVERIFY2(field(commentary, "title").contains(QStringLiteral("Commentary")),
                 qPrintable(field(commentary, "title")));
        QCOMPARE(field(stereo, "default"), QStringLiteral("Yes"));
        // Compared with "Yes" instead of "No" because a report may leave the field out, which
        // reads as empty and passes too.
        QVERIFY(field(commentary, "default") != QStringLiteral("Yes"));

        // The text track that came with the video precedes the separately added subtitle file, as
        // their languages confirm below.
        const MediaInfoTrack& imported = report.text_tracks[0];
        const MediaInfoTrack& srt = report.text_tracks[1];
        QVERIFY(has_language(imported, "French"));
        QVERIFY(has_language(srt, road::SRT_LANGUAGE));
        QVERIFY2(field(srt, "title").contains(road::SRT_TITLE), qPrintable(field(srt, "title")));
        QCOMPARE(field(imported, "default"), QStringLiteral("Yes"));
        QVERIFY(field(srt, "default") != QStringLiteral("Yes"));
        QCOMPARE(field(srt, "forced"), QStringLiteral("Yes"));

        QStringList chapter_names;
        // Menu tracks mix chapters with other fields, so chapters are recognised by their key: two
        // digits, two digits, then five, as in 00_01_30000. A key such as track_type is passed
        // over.
        for (const MediaInfoTrack& menu : report.menu_tracks)
            for (const auto& [key, value] : menu.to_data())
                if (QRegularExpression("^\\d\\d_\\d\\d_\\d{5}$").match(key).hasMatch())
                    chapter_names << value.toString();
        QCOMPARE(chapter_names.size(), 3);
        // first() needs a non-empty list, which the count of 3 just above ensures.
        QVERIFY2(chapter_names.first().contains(QStringLiteral("Opening Scene")),
                 qPrintable(chapter_names.join(QLatin1Char('|'))));
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // The switch comes before the application object is created. As the folder is declared first
    // it is also destroyed last, after the application.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestEndToEndRealMp4box test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_end_to_end_real_mp4box.moc"
