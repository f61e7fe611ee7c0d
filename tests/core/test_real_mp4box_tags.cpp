// Tags written by the real MP4Box (when it is on the PATH), read back with MediaInfo: a TV
// episode tagged from the files beside it and a movie with values MP4Box could misread.
#include "core/media/media_info.h"
#include "core/mux/video_muxer.h"
#include "core/tags/tag_filling.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);

// Returns an empty string when neither spelling is on the PATH, which init() turns into a skip.
QString find_mp4box() {
    const QString lower = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
    return lower.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("MP4Box")) : lower;
}

// Muxes the video with the tags; returns the output's General track.
MediaInfoTrack mux_tagged(const QString& mp4box, const QString& video, const JobTags& tags,
                          const QString& output) {
    MuxJob job;
    job.video = VideoState{video, &Language::from_part3("eng"), QString(), 0};
    job.tags = tags;
    job.output_file = output;
    QueueManager queue;
    // Queueing comes first because the status and error message are fetched from the queue by the
    // job's ID after muxing.
    queue.add_job(job);
    VideoMuxer(nullptr, queue, [mp4box] { return mp4box; }).mux_from_job(job);
    const MuxJob done = *queue.get_job(job.job_id);
    // A failed mux does not stop here, as this helper has no test result to return. The warning
    // puts the reason in the log, and the caller's field comparisons then fail.
    if (done.status != JobStatus::COMPLETED)
        qWarning("%s", qPrintable(done.error_message.value_or(QStringLiteral("not completed"))));
    const MediaInfoReport report = get_media_info(output).report;
    // Without a General track an empty one is returned, so each field reads as "(none)" instead of
    // the code touching an empty list.
    return report.general_tracks.empty() ? MediaInfoTrack(QStringLiteral("General"))
                                         : report.general_tracks.front();
}

// Each track box ("trak") of an MP4, in file order.
QList<QByteArray> track_boxes(const QByteArray& file) {
    // Reads a 32-bit big-endian size: bytes 00 00 01 2C give 256 + 44 = 300. The quint8 casts stop
    // bytes of 0x80 and above from being sign-extended. The caller must make sure four bytes are
    // there, which both loops do by requiring a full 8-byte header.
    const auto size_at = [&file](qsizetype at) {
        return qsizetype(quint32(quint8(file[at])) << 24 | quint32(quint8(file[at + 1])) << 16 |
                         quint32(quint8(file[at + 2])) << 8 | quint32(quint8(file[at + 3])));
    };
    QList<QByteArray> tracks;
    // A box starts with a 4-byte size and a 4-byte type, and the size counts that header. Adding
    // it therefore lands on the next box: one at 0 with size 32 is followed by one at 32.
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const qsizetype size = size_at(at);
        // A size below 8 cannot cover its own header. Stopping here also keeps a size of 0 from
        // looping forever on the same box.
        if (size < 8)
            break;
        if (file.mid(at + 4, 4) == "moov") {
            // The children of "moov" begin right after its 8-byte header and end where the box
            // itself ends.
            for (qsizetype in = at + 8; in + 8 <= at + size;) {
                const qsizetype child = size_at(in);
                if (child < 8)
                    break;
                // The slice keeps the header and everything nested inside, so a plain contains()
                // can search all that belongs to one track.
                if (file.mid(in + 4, 4) == "trak")
                    tracks << file.mid(in, child);
                in += child;
            }
        }
        at += size;
    }
    return tracks;
}

QString field(const MediaInfoTrack& general, const char* key) {
    return general.get(QLatin1String(key)).value_or(QStringLiteral("(none)"));
}
} // namespace

class TestRealMp4boxTags : public QObject {
    Q_OBJECT

    QString _mp4box;
    // One object runs all the tests, so this folder is shared between them and each test writes an
    // output file with its own name.
    QTemporaryDir _tmp;

private slots:
    // Qt Test calls this before each test function, and a skip here skips that function, so the
    // tests can rely on _mp4box being set.
    void init() {
        _mp4box = find_mp4box();
        if (_mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the real-mp4box test did not run");
    }

    // The expected values come from different places: episode title, season and number from the
    // file name, genre and network from tvshow.nfo, date and plot from the episode's own .nfo.
    void tv_episode_from_the_files_beside_it() {
        const QString show = _tmp.filePath("The Show");
        const QString video = show + "/Season 01/The Show - S01E03 - The Long Night.h264";
        // QFile::copy does not create folders, so the whole path must exist first. This call makes
        // the show folder along with the season folder.
        QVERIFY(QDir().mkpath(show + "/Season 01"));
        QVERIFY(QFile::copy(kData + "/media/video.h264", video));
        write_file(show + "/tvshow.nfo", "<tvshow><title>The Show</title><genre>Drama</genre>"
                                         "<studio>Net One</studio></tvshow>");
        write_file(show + "/Season 01/The Show - S01E03 - The Long Night.nfo",
                   "<episodedetails><aired>2019-05-03</aired><plot>They wait: all "
                   "night.</plot></episodedetails>");
        // The poster lies in the show folder, one level above the video. Checking cover_path
        // before muxing tells a cover that was not found from one that was not written.
        QVERIFY(QFile::copy(kData + "/tags/cover.jpg", show + "/poster.jpg"));
        const JobTags tags = fill_tags(video, nullptr).tags;
        QCOMPARE(tags.cover_path, show + "/poster.jpg");

        const MediaInfoTrack general = mux_tagged(_mp4box, video, tags, _tmp.filePath("ep.mp4"));
        QCOMPARE(field(general, "contenttype"), QStringLiteral("TV Show"));
        QCOMPARE(field(general, "title"), QStringLiteral("The Long Night"));
        QCOMPARE(field(general, "collection"), QStringLiteral("The Show"));
        QCOMPARE(field(general, "season"), QStringLiteral("1"));
        QCOMPARE(field(general, "part"), QStringLiteral("3"));
        QCOMPARE(field(general, "part_id"), QStringLiteral("S01E03"));
        QCOMPARE(field(general, "recorded_date"), QStringLiteral("2019-05-03"));
        QCOMPARE(field(general, "genre"), QStringLiteral("Drama"));
        QCOMPARE(field(general, "tvnetworkname"), QStringLiteral("Net One"));
        // The .nfo holds a single plot, and both description fields are expected to carry it,
        // colon included.
        QCOMPARE(field(general, "description"), QStringLiteral("They wait: all night."));
        QCOMPARE(field(general, "longdescription"), QStringLiteral("They wait: all night."));
        QCOMPARE(field(general, "cover"), QStringLiteral("Yes"));
    }

    void movie_with_values_mp4box_could_misread() {
        // Equals signs, colons and line breaks are the characters that can split MP4Box's
        // name=value tags. The second line of the long description even looks like a title tag of
        // its own. Designated initialisers must keep the order in which JobTags declares its
        // members; those left out keep their defaults.
        const JobTags tags{.media_kind = MediaKind::Movie,
                           .title = QString::fromUtf8("Fish = Chips: Ünïcode 日本"),
                           .date = "2019",
                           .genre = "Comedy",
                           .short_description = "a=b",
                           .long_description = "One: 1\ntitle=Not a title\nThree",
                           .cover_path = kData + "/tags/cover.png"};
        const MediaInfoTrack general =
            mux_tagged(_mp4box, kData + "/media/video.mp4", tags, _tmp.filePath("movie.mp4"));
        // Media kind 9, a movie to libraries, is a "Short Film" in MediaInfo's older list.
        QCOMPARE(field(general, "contenttype"), QStringLiteral("Short Film"));
        // Comparing the whole title also shows that "Not a title" from the long description did
        // not replace it.
        QCOMPARE(field(general, "title"), tags.title);
        QCOMPARE(field(general, "recorded_date"), QStringLiteral("2019"));
        QCOMPARE(field(general, "genre"), QStringLiteral("Comedy"));
        QCOMPARE(field(general, "description"), QStringLiteral("a=b"));
        // MediaInfo shows line breaks as " / ".
        const QString long_description = field(general, "longdescription");
        // The start, middle and end are checked separately, so a text cut at the colon, the equals
        // sign or a line break fails. "One: 1 / title=Not a title / Three" passes.
        QVERIFY2(long_description.startsWith("One: 1 / ") &&
                     long_description.contains("title=Not a title") &&
                     long_description.endsWith(" / Three"),
                 qPrintable(long_description));
        QCOMPARE(field(general, "cover"), QStringLiteral("Yes"));
        // No show was set, so the movie must not gain a collection.
        QCOMPARE(field(general, "collection"), QStringLiteral("(none)"));
    }

    // The characteristics of a hearing-impaired subtitle land on its own track, after a video
    // and an audio track taken from an MP4 (whose own track IDs MP4Box would otherwise keep).
    void hearing_impaired_subtitle_is_characterised_on_its_track() {
        MuxJob job;
        job.video = VideoState{kData + "/media/video.mp4", nullptr, QString(), 0};
        AudioState audio;
        audio.input_file = kData + "/media/video.mp4";
        // The audio comes from the same MP4 as the video, picked by its track ID there.
        audio.track_id = 2;
        job.audio_tracks = {audio};
        SubtitleState plain;
        plain.input_file = kData + "/media/subs.srt";
        plain.title = "Plain";
        // Copying the plain subtitle leaves only the title and the hearing-impaired flag
        // different, so the flag alone can account for the characteristics.
        SubtitleState sdh = plain;
        sdh.title = "Captions";
        sdh.hearing_impaired = true;
        // The flagged subtitle goes before the plain one, giving the expected order: video 0,
        // audio 1, "Captions" 2, "Plain" 3. Marking simply the last track would therefore fail.
        job.subtitle_tracks = {sdh, plain};
        job.output_file = _tmp.filePath("sdh.mp4");
        QueueManager queue;
        queue.add_job(job);
        VideoMuxer(nullptr, queue, [this] { return _mp4box; }).mux_from_job(job);
        QCOMPARE(queue.get_job(job.job_id)->status, JobStatus::COMPLETED);

        QFile file(job.output_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> tracks = track_boxes(file.readAll());
        QCOMPARE(tracks.size(), 4);
        for (qsizetype k = 0; k < tracks.size(); ++k) {
            // Each searched string is the box type "tagc" directly followed by its value, so the
            // value must sit in such a box. Both are required for a track to count, and only index
            // 2 may have them.
            const bool characterised =
                tracks[k].contains("tagcpublic.accessibility.transcribes-spoken-dialog") &&
                tracks[k].contains("tagcpublic.accessibility.describes-music-and-sound");
            QCOMPARE(characterised, k == 2);
        }
        // The titles confirm that indexes 2 and 3 really are the flagged and the plain subtitle.
        QVERIFY(tracks[2].contains("Captions"));
        QVERIFY(tracks[3].contains("Plain"));
    }
};

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestRealMp4boxTags)
#include "test_real_mp4box_tags.moc"
