// Which tracks of a video file the track import offers.
#include "core/prefill/video_import.h"

#include <QTest>

using namespace quillane;

namespace {
// The id goes in as text under track_id, and offered_tracks() expects it back as a number: "1"
// becomes 1.
MediaInfoTrack track(const char* type, const char* id) {
    MediaInfoTrack made{QLatin1String(type)};
    made.add_rendering(QStringLiteral("track_id"), QLatin1String(id));
    return made;
}
} // namespace

class TestVideoImport : public QObject {
    Q_OBJECT
private slots:
    // The audio and text columns say what the file holds, offered whether there is anything to
    // import, and text_offered whether the text tracks are still there after filtering.
    void offered_tracks_data() {
        QTest::addColumn<QString>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("text_offered");
        QTest::newRow("MP4 with audio and text") << "/d/Movie.mp4" << true << true << true << true;
        // The upper-case suffix checks that the file type is told without regard to case. Text
        // alone is enough for an MP4.
        QTest::newRow("M4V with text only") << "/d/Movie.M4V" << false << true << true << true;
        QTest::newRow("MP4 with video only") << "/d/Movie.mp4" << false << false << false << false;
        // MP4Box takes the audio out of an AVI, and no text stream.
        QTest::newRow("AVI with audio and text") << "/d/Movie.AVI" << true << true << true << false;
        // The text is dropped for an AVI, which leaves nothing to import, so the import is not
        // offered at all.
        QTest::newRow("AVI with text only") << "/d/Movie.avi" << false << true << false << false;
        QTest::newRow("raw stream") << "/d/Movie.h264" << false << false << false << false;
    }
    void offered_tracks() {
        QFETCH(QString, video);
        QFETCH(bool, audio);
        QFETCH(bool, text);
        QFETCH(bool, offered);
        QFETCH(bool, text_offered);
        MediaInfoReport report;
        report.video_tracks.push_back(track("Video", "0"));
        if (audio)
            report.audio_tracks.push_back(track("Audio", "1"));
        if (text)
            report.text_tracks.push_back(track("Text", "2"));
        QCOMPARE(offers_track_import(report, video), offered);
        const MediaInfoReport importable = importable_tracks(report, video);
        // The video track is kept in each row, even where no import is offered.
        QCOMPARE(importable.video_tracks.size(), size_t(1));
        // The bool serves as a count: true expects one track, false none. Audio passes the filter
        // for both MP4 and AVI.
        QCOMPARE(importable.audio_tracks.size(), size_t(audio));
        QCOMPARE(!importable.text_tracks.empty(), text_offered);
        // The ids are collected from the filtered report, so track 2, the text, must not turn up
        // among the audio ids.
        QCOMPARE(every_importable_track(importable).audio, audio ? std::vector<int>{1}
                                                                 : std::vector<int>{});
    }
};

QTEST_GUILESS_MAIN(TestVideoImport)
#include "test_video_import.moc"
