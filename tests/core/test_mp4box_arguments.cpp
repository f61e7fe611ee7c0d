/*
 * Checks the command line that build_mp4box_arguments makes from a MuxJob, comparing either whole
 * arguments or just the values of the inputs. Small helpers build track states with few fields
 * set; others put AVI headers together byte by byte. The AVI tests write such a header to a
 * temporary file first, because the number given to an AVI's audio depends on what the file holds.
 * Each test also passes a callback that receives a title and returns a path, in place of really
 * writing a title file. MP4Box itself is not run.
 */
#include "core/mux/mp4box_arguments.h"

#include "core/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

// addColumn and QFETCH carry values through Qt's meta-type system, and the "job" column of
// option_strings_data holds this type.
Q_DECLARE_METATYPE(MuxJob)

namespace {
// The states point to a Language, and a null pointer gives an empty "lang=" in the option string.
// This is the address of the object that from_part3 refers to, not of a copy.
const Language* eng() {
    return &Language::from_part3("eng");
}

// Without a track_id the input gets the selector "#audio", with one "#2" or the like. The fields
// not set here keep their defaults, which the expected strings show as an empty language, an empty
// name and no delay.
AudioState audio(const QString& file, bool is_default, std::optional<int> track_id = {}) {
    AudioState a;
    a.input_file = file;
    a.default_ = is_default;
    a.track_id = track_id;
    return a;
}

SubtitleState subtitle(const QString& file, std::optional<int> track_id = {}) {
    SubtitleState s;
    s.input_file = file;
    s.track_id = track_id;
    return s;
}

// The RIFF header of an AVI with streams of these kinds ("vids", "auds", ...), as far as
// MP4Box's numbering needs it: the header list and, in each stream list, the stream header;
// `tail` ends the header list as it is.
QByteArray le32(quint32 value) {
    // Lowest byte first, as RIFF stores its sizes: 56 becomes 38 00 00 00 in hex.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}
// The size field counts the data without the pad byte that brings odd data to an even length. Five
// bytes of data give a size of 5 but take up six, so a walk that adds the size alone would land
// one byte before the next chunk.
QByteArray chunk(const QByteArray& id, const QByteArray& data) {
    return id + le32(quint32(data.size())) + data + QByteArray(data.size() % 2, '\0');
}
// The kind is the first four bytes of the data; the zeros fill it up to 56.
QByteArray stream_header(const QString& kind) {
    return chunk("strh", kind.toLatin1() + QByteArray(52, '\0'));
}
// Every stream list ends with a strf chunk of odd size, so the pad byte matters in each of them.
// `tail` lies inside the hdrl list, whose size is computed over it and stays true even when a size
// within the tail does not.
QByteArray avi_header(const QStringList& kinds, const QByteArray& tail = {}) {
    QByteArray headers = chunk("avih", QByteArray(56, '\0'));
    for (const QString& kind : kinds)
        headers += chunk("LIST", "strl" + stream_header(kind) + chunk("strf", QByteArray(5, '\0')));
    return chunk("RIFF", "AVI " + chunk("LIST", "hdrl" + headers + tail) + chunk("JUNK", "x"));
}

// Only the values of the "-add" pairs.
QStringList inputs(const QStringList& args) {
    QStringList out;
    // Ending one short keeps args[i + 1] in range when "-add" comes last, and i + 1 < size also
    // holds up for an empty list.
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("-add"))
            out.append(args[i + 1]);
    return out;
}
} // namespace

class TestMp4boxArguments : public QObject {
    Q_OBJECT
private slots:
    // The whole list is compared, so order counts too. The video's delay of 0 leaves no option,
    // while -120 does. The default audio track gets tkhd=3 and the other tkhd=0, both in group=1;
    // the lone subtitle gets neither option.
    void worked_example() {
        MuxJob job;
        job.video = VideoState{"/media/in/film.mp4", eng(), "Main: Cut", 0};
        AudioState stereo = audio("/media/in/film.mp4", true, 2);
        stereo.language = eng();
        stereo.title = "Stereo";
        AudioState comment = audio("/media/in/comment.aac", false, 1);
        comment.delay_ms = -120;
        job.audio_tracks = {stereo, comment};
        // The extension is in capitals on purpose: it must still give fmt=srt.
        SubtitleState subs = subtitle("/media/in/subs.SRT");
        subs.language = eng();
        subs.forced = true;
        job.subtitle_tracks = {subs};
        job.output_file = "/media/out/film.mp4";

        QStringList titles_written;
        const QStringList args =
            build_mp4box_arguments(job, "/tmp/mp4bc_abc.txt", [&](const QString& title) {
                titles_written.append(title);
                return QStringLiteral("/tmp/mp4bn_x1.txt");
            });
        QCOMPARE(args, (QStringList{
                           "-add",
                           "/media/in/film.mp4#video:lang=eng:name=file:///tmp/mp4bn_x1.txt",
                           "-add",
                           "/media/in/film.mp4#2:lang=eng:name=Stereo:tkhd=3:group=1",
                           "-add",
                           "/media/in/comment.aac#1:lang=:name=:delay=-120:tkhd=0:group=1",
                           "-add",
                           "/media/in/subs.SRT:fmt=srt:lang=eng:name=:txtflags=0xC0000000",
                           "-chap",
                           "/tmp/mp4bc_abc.txt",
                           "-hdr",
                           "none",
                           "-proglf",
                           "-new",
                           "/media/out/film.mp4",
                       }));
        // "Stereo" has no colon and goes into the option string as it is, so the callback must
        // have run once, not once per title.
        QCOMPARE(titles_written, QStringList{"Main: Cut"});
    }

    void option_strings_data() {
        QTest::addColumn<MuxJob>("job");
        QTest::addColumn<QStringList>("expected");
        MuxJob job;

        // The rows share one variable, emptied before each so that no track of the row before
        // stays in it. The table already holds its own copy of the earlier job.
        job = {};
        job.video = VideoState{"/v.h264", nullptr, "", 250};
        QTest::newRow("video delay, no language, no title")
            << job << QStringList{"/v.h264#video:lang=:name=:delay=250"};

        job = {};
        job.audio_tracks = {audio("/a1.aac", false), audio("/a2.aac", true),
                            audio("/a3.aac", false)};
        QTest::newRow("second of three audio tracks default")
            << job
            << QStringList{"/a1.aac#audio:lang=:name=:tkhd=0:group=1",
                           "/a2.aac#audio:lang=:name=:tkhd=3:group=1",
                           "/a3.aac#audio:lang=:name=:tkhd=0:group=1"};

        job = {};
        job.audio_tracks = {audio("/a1.m4a", false, 1), audio("/a2.m4a", false, 2)};
        // With no default among them, the tracks get neither tkhd nor group. In the row above, a
        // single default was enough to mark all three.
        QTest::newRow("no default audio track")
            << job << QStringList{"/a1.m4a#1:lang=:name=", "/a2.m4a#2:lang=:name="};

        job = {};
        job.subtitle_tracks = {subtitle("/s.ttxt"),   subtitle("/s.m4v"),    subtitle("/s.M4V", 3),
                               subtitle("/s.mp4", 4), subtitle("/s.vtt", 5), subtitle("/noext")};
        // The extension decides whether the track id is used: "/s.mp4" with id 4 gives #4, but
        // "/s.vtt" with id 5 gives no selector. An MP4-like file without an id falls back to
        // #text, and a missing extension gives neither format nor selector.
        QTest::newRow("subtitle selectors and formats")
            << job << QStringList{"/s.ttxt:fmt=ttxt:lang=:name=", "/s.m4v#text:lang=:name=",
                                  "/s.M4V#3:lang=:name=",         "/s.mp4#4:lang=:name=",
                                  "/s.vtt:lang=:name=",           "/noext:lang=:name="};

        job = {};
        SubtitleState forced_default = subtitle("/a.srt");
        forced_default.default_ = true;
        forced_default.forced = true;
        job.subtitle_tracks = {subtitle("/b.srt"), forced_default};
        // Two subtitles with a default form group=2, apart from the audio's group=1. The order
        // within the string is fixed as well: tkhd and group, then txtflags.
        QTest::newRow("subtitle group before the forced flag")
            << job
            << QStringList{"/b.srt:fmt=srt:lang=:name=:tkhd=0:group=2",
                           "/a.srt:fmt=srt:lang=:name=:tkhd=3:group=2:txtflags=0xC0000000"};

        job = {};
        AudioState injected = audio("/a.aac", false);
        injected.title = "x:delay=9999";
        AudioState plain = audio("/b.aac", false);
        plain.title = QString::fromUtf8("Kommentar \xC3\xBC #1 = ok");
        job.audio_tracks = {injected, plain};
        // Put in as it is, "x:delay=9999" would read as the name x and a delay option. It goes to
        // a file instead, the first of this row, hence mp4bn_1.txt. The #, =, spaces and non-ASCII
        // letter of the other title do not cause that.
        QTest::newRow("a colon never reaches the option string")
            << job
            << QStringList{"/a.aac#audio:lang=:name=file:///tmp/mp4bn_1.txt",
                           QString::fromUtf8("/b.aac#audio:lang=:name=Kommentar \xC3\xBC #1 = ok")};
    }
    // MP4Box numbers an AVI's video 1 and its audio streams 2, 3, ... in file order; the job
    // holds MediaInfo's ID, the stream's place in the file.
    void avi_audio_is_named_by_mp4box_numbers_data() {
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<int>("mediainfo_id");
        QTest::addColumn<QString>("selector"); // empty: refused
        const QStringList video_audio = {"vids", "auds"};
        const QStringList two_audio = {"vids", "auds", "auds"};
        QTest::newRow("the audio of video and audio") << video_audio << 1 << "#2";
        QTest::newRow("the second of two audio streams") << two_audio << 2 << "#3";
        // Place 0 in the file, yet #2: number 1 stays with the video even when the video comes
        // second.
        QTest::newRow("audio stored before the video") << QStringList{"auds", "vids"} << 0
                                                       << "#2";
        // Place 2 gives #2 and not #3, since the text stream takes no audio number.
        QTest::newRow("a text stream in between")
            << QStringList{"vids", "txts", "auds"} << 2 << "#2";
        // From here on the ID leads to no audio: place 0 is the video, place 2 is past the last of
        // two streams, and the empty list makes the test write something that is not an AVI.
        QTest::newRow("the video is no audio") << video_audio << 0 << "";
        QTest::newRow("no such stream") << video_audio << 2 << "";
        QTest::newRow("not an AVI") << QStringList() << 1 << "";
    }
    void avi_audio_is_named_by_mp4box_numbers() {
        QFETCH(QStringList, streams);
        QFETCH(int, mediainfo_id);
        QFETCH(QString, selector);
        QTemporaryDir dir;
        // The # and the colon also have a meaning within an input value, and the extension is in
        // capitals. The path must still come through unchanged, with the selector right behind it.
        const QString path = dir.filePath(QStringLiteral("Movie #1: cut.AVI"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(streams.isEmpty() ? QByteArray("RIFF\4\0\0\0WAVE") : avi_header(streams));
        // The builder gets just the path, so the bytes must be in the file before it runs.
        file.close();
        MuxJob job;
        job.audio_tracks = {audio(path, false, mediainfo_id)};
        // Holds the job by reference, so the second call below sees the track id taken away.
        const auto build = [&job] {
            return build_mp4box_arguments(job, QString(), [](const QString&) { return QString(); });
        };
        // An ID without a matching audio stream must throw, not fall back to the first audio
        // stream, and then there is no list to compare.
        if (selector.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(QuillaneError, build());
            return;
        }
        QCOMPARE(inputs(build()), QStringList{path + selector + ":lang=:name="});
        // Without a track id the first audio stream, as ever.
        job.audio_tracks[0].track_id.reset();
        QCOMPARE(inputs(build()), QStringList{path + "#audio:lang=:name="});
    }

    // Chunk sizes near 4 GiB end the walk, on builds where sizes are 32 bits too: no endless
    // loop, no read before the header.
    void avi_chunk_sizes_near_4_gib_end_the_walk_data() {
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("mediainfo_id");
        QTest::addColumn<QString>("selector"); // empty: refused
        const QStringList video_audio = {"vids", "auds"};
        // In 32-bit arithmetic, 0xFFFFFFF8 plus the 8 bytes of id and size is 0, a step that stays
        // on the same chunk, and 0xFFFFFFF0 plus 8 is a step of 8 bytes back. 0xFFFFFFFF is odd
        // and becomes 0 once its pad byte is added. 0x80000000 is the first value that is negative
        // when taken as signed.
        for (const quint32 size : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF0u, 0x80000000u}) {
            // Claims `size` bytes but holds four.
            const QByteArray junk = "JUNK" + le32(size) + "junk";
            QTest::newRow(qPrintable(QStringLiteral("junk of %1 bytes after").arg(size)))
                << video_audio << junk << 1 << "#2";
            // The stream header is complete although its list claims to run far past the end of
            // the file, so the stream still counts: the first audio, #2.
            QTest::newRow(qPrintable(QStringLiteral("a last stream list of %1 bytes").arg(size)))
                << QStringList{"vids"} << "LIST" + le32(size) + "strl" + stream_header("auds") << 1
                << "#2";
            // The third stream lies behind the oversized chunk, where the walk has ended, so ID 2
            // is refused.
            QTest::newRow(qPrintable(QStringLiteral("a stream beyond %1 bytes").arg(size)))
                << video_audio << junk + chunk("LIST", "strl" + stream_header("auds")) << 2 << "";
        }
    }
    void avi_chunk_sizes_near_4_gib_end_the_walk() {
        QFETCH(QStringList, streams);
        QFETCH(QByteArray, tail);
        QFETCH(int, mediainfo_id);
        QFETCH(QString, selector);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.avi"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(avi_header(streams, tail));
        file.close();
        MuxJob job;
        job.audio_tracks = {audio(path, false, mediainfo_id)};
        const auto build = [&job] {
            return build_mp4box_arguments(job, QString(), [](const QString&) { return QString(); });
        };
        if (selector.isEmpty())
            QVERIFY_THROWS_EXCEPTION(QuillaneError, build());
        else
            QCOMPARE(inputs(build()), QStringList{path + selector + ":lang=:name="});
    }

    // The same numbering on a stored file: ID 1 in the job becomes #2.
    void avi_test_file_audio_is_track_2() {
        MuxJob job;
        job.audio_tracks = {audio(QStringLiteral(QUILLANE_TEST_DATA "/media/video.avi"), false, 1)};
        const QStringList args =
            build_mp4box_arguments(job, QString(), [](const QString&) { return QString(); });
        QCOMPARE(inputs(args),
                 QStringList{QStringLiteral(QUILLANE_TEST_DATA "/media/video.avi#2:lang=:name=")});
    }

    // A hearing-impaired subtitle carries two characteristics in its track's user data; -udta
    // names the track by its ID, so every input is numbered in order (ID=-1) in such a job only.
    void hearing_impaired_subtitle_is_characterised_by_its_number() {
        MuxJob job;
        job.video = VideoState{"/v.mp4", nullptr, "", 0};
        job.audio_tracks = {audio("/v.mp4", false, 2)};
        // The last suffix decides, so ".sdh" does not get in the way of fmt=srt.
        SubtitleState sdh = subtitle("/e.sdh.srt");
        sdh.hearing_impaired = true;
        job.subtitle_tracks = {subtitle("/a.srt"), sdh};
        job.output_file = "/out.mp4";
        const QStringList args =
            build_mp4box_arguments(job, QString(), [](const QString&) { return QString(); });
        QCOMPARE(inputs(args),
                 (QStringList{"/v.mp4#video:lang=:name=:ID=-1", "/v.mp4#2:lang=:name=:ID=-1",
                              "/a.srt:fmt=srt:lang=:name=:ID=-1",
                              "/e.sdh.srt:fmt=srt:lang=:name=:ID=-1"}));
        const qsizetype udta = args.indexOf("-udta");
        // indexOf gives -1 for a missing option, so this also guards the args[udta + 1] below.
        QVERIFY(udta > 0);
        QCOMPARE(args.count("-udta"), 1);
        const QString value = args[udta + 1];
        // The inputs are video, audio, /a.srt and /e.sdh.srt, so the marked subtitle is number 4.
        QVERIFY(value.startsWith(QLatin1String("4:type=tagc:box=base64,")));
        const QByteArray boxes = QByteArray::fromBase64(value.section(',', 1).toLatin1());
        // Each box is 4 bytes of size, 4 of type and 46 of text, 54 or 0x36 together. The length
        // is passed explicitly because the data begins with zero bytes, at which a plain C string
        // would end.
        QCOMPARE(boxes, QByteArray("\0\0\0\x36tagcpublic.accessibility.transcribes-spoken-dialog"
                                   "\0\0\0\x36tagcpublic.accessibility.describes-music-and-sound",
                                   2 * 0x36));

        job.subtitle_tracks[1].hearing_impaired = false;
        const QStringList plain =
            build_mp4box_arguments(job, QString(), [](const QString&) { return QString(); });
        QVERIFY(!plain.contains("-udta"));
        QVERIFY(!plain.join(' ').contains(QLatin1String("ID=")));
    }

    void option_strings() {
        QFETCH(MuxJob, job);
        QFETCH(QStringList, expected);
        // Counts from 1 again in each row, so an expected path also tells which call it came from.
        int files = 0;
        const QStringList args = build_mp4box_arguments(job, QString(), [&](const QString&) {
            return QStringLiteral("/tmp/mp4bn_%1.txt").arg(++files);
        });
        QCOMPARE(inputs(args), expected);
        QVERIFY(!args.contains("-chap"));
        // The rows set no output_file, so the last argument is the default name; the empty
        // chapters path is why -chap is absent.
        QCOMPARE(args.mid(args.size() - 5),
                 (QStringList{"-hdr", "none", "-proglf", "-new", "output.mp4"}));
    }
};

QTEST_GUILESS_MAIN(TestMp4boxArguments)
#include "test_mp4box_arguments.moc"
