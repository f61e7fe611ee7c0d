/*
 * Reads sample files through the MediaInfo library and checks the report built from its XML:
 * tracks grouped by kind, with fields looked up by normalized key. Further tests cover what can go
 * wrong around it, such as absent files, plain text, cut-off media, a missing library and broken
 * XML. The stream display option is global to the library, so several tests check that one
 * report's choice doesn't leak into another, in sequence and across threads.
 */
#include "core/media/media_info.h"
#include "core/media/media_info_library.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <thread>
#include <vector>

using namespace quillane;

namespace {
// QUILLANE_TEST_DATA has to be a string literal supplied by the build, since it is joined with
// "/media/" at compile time.
QString media(const char* name) {
    return QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name);
}

// Searches the exported list in order and returns the first match; an unknown key gives an invalid
// QVariant, whose type differs from that of an empty text.
QVariant data_value(const MediaInfoTrack& track, const QString& key) {
    for (const auto& [k, v] : track.to_data()) {
        if (k == key)
            return v;
    }
    return {};
}
} // namespace

class TestMediaInfo : public QObject {
    Q_OBJECT
private slots:
    void key_from_element_name_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("key");
        // Names are put in lower case and lose their underscores at both ends, so Channel_s_
        // becomes channel_s.
        QTest::newRow("channels") << "Channel_s_"
                                  << "channel_s";
        // The one name that is replaced and not just tidied here: ID is looked up as track_id.
        QTest::newRow("id") << "ID"
                            << "track_id";
        // Chapter times serve as keys in menu tracks; without the leading underscore, 00_00_03500
        // is the key the mp4 test below looks up.
        QTest::newRow("chapter time") << "_00_00_03500"
                                      << "00_00_03500";
        QTest::newRow("inner underscores stay") << "File_last_modification_date__local_"
                                                << "file_last_modification_date__local";
        QTest::newRow("plain") << "Bit_rate"
                               << "bit_rate";
    }
    void key_from_element_name() {
        QFETCH(QString, element);
        QFETCH(QString, key);
        QCOMPARE(media_info_key(element), key);
    }

    void mp4_report_groups_and_fields() {
        const MediaInfoResult result = get_media_info(media("video.mp4"));
        QCOMPARE(result.file_path, media("video.mp4"));
        const MediaInfoReport& r = result.report;
        QCOMPARE(r.general_tracks.size(), 1u);
        QCOMPARE(r.video_tracks.size(), 1u);
        QCOMPARE(r.audio_tracks.size(), 2u);
        QCOMPARE(r.text_tracks.size(), 1u);
        QCOMPARE(r.menu_tracks.size(), 2u);

        const MediaInfoTrack& general = r.general_tracks[0];
        QCOMPARE(general.get("count_of_video_streams"), QStringLiteral("1"));
        QCOMPARE(general.get("count_of_audio_streams"), QStringLiteral("2"));
        QCOMPARE(general.get("count_of_text_streams"), QStringLiteral("1"));
        QCOMPARE(general.get("count_of_menu_streams"), QStringLiteral("2"));
        // The general track describes the whole file and has no id of its own, so the answer is
        // nullopt, not 0.
        QCOMPARE(general.track_id(), std::nullopt);

        const MediaInfoTrack& video = r.video_tracks[0];
        QCOMPARE(video.track_id(), 1);
        QCOMPARE(video.get("width"), QStringLiteral("320"));
        QCOMPARE(video.get("height"), QStringLiteral("240"));
        QCOMPARE(video.get("format"), QStringLiteral("AVC"));

        const MediaInfoTrack& stereo = r.audio_tracks[0];
        QCOMPARE(stereo.track_id(), 2);
        QCOMPARE(stereo.get("title"), QStringLiteral("Stereo"));
        QCOMPARE(stereo.get("channel_s"), QStringLiteral("2"));
        QCOMPARE(stereo.get("language"), QStringLiteral("en"));
        // MediaInfo gives several renderings of one value. The first is kept under the plain key,
        // here en, and the rest under other_, here starting with English.
        QCOMPARE(stereo.get_list("other_language")->value(0), QStringLiteral("English"));
        QCOMPARE(stereo.get_list("other_bit_rate")->value(0), QStringLiteral("32.2 kb/s"));
        QCOMPARE(stereo.get_list("other_sampling_rate")->value(0), QStringLiteral("48.0 kHz"));
        QCOMPARE(stereo.get("default"), QStringLiteral("Yes"));
        // Fields are kept as text; get_int converts on request and must keep the minus sign.
        QCOMPARE(stereo.get_int("source_delay"), -21);
        // source_delay and delay are separate keys, so having one must not make the other appear.
        QCOMPARE(stereo.get("delay"), std::nullopt);
        QCOMPARE(stereo.get_list("other_title"), std::nullopt); // one rendering only
        // An absent field is nullopt, which is not the same as No: the text track below does
        // report forced as No.
        QCOMPARE(stereo.get("forced"), std::nullopt);
        QCOMPARE(r.audio_tracks[1].track_id(), 3);
        QCOMPARE(r.audio_tracks[1].get("language"), QStringLiteral("ja"));

        const MediaInfoTrack& text = r.text_tracks[0];
        QCOMPARE(text.track_id(), 4);
        QCOMPARE(text.get("language"), QStringLiteral("fr"));
        QCOMPARE(text.get("forced"), QStringLiteral("No"));

        QCOMPARE(r.menu_tracks[0].get("00_00_03500"), QStringLiteral("Main Part"));
        QCOMPARE(r.menu_tracks[1].get("00_00_07000"), QStringLiteral("Credits"));
    }

    void to_data_lists_every_field_in_report_order() {
        const MediaInfoReport r = get_media_info(media("video.mp4")).report;
        const auto data = r.audio_tracks[0].to_data();
        // track_type comes first in the list although it is not one of the report's fields.
        QCOMPARE(data.first().first, QStringLiteral("track_type"));
        QCOMPARE(data.first().second.toString(), QStringLiteral("Audio"));
        // The id is exported as a number and the other_ lists as string lists, so the types matter
        // to a reader of this data as much as the values.
        QCOMPARE(data_value(r.audio_tracks[0], "track_id").typeId(), QMetaType::Int);
        QCOMPARE(data_value(r.audio_tracks[0], "track_id").toInt(), 2);
        QCOMPARE(data_value(r.audio_tracks[0], "other_language").toStringList().first(),
                 QStringLiteral("English"));
        QStringList keys;
        for (const auto& pair : data)
            keys << pair.first;
        QVERIFY(keys.indexOf("format") < keys.indexOf("bit_rate"));
        // A list of further renderings directly follows its main value; the two indexes must
        // differ by exactly one.
        QCOMPARE(keys.indexOf("other_bit_rate"), keys.indexOf("bit_rate") + 1);
        // Repeated elements of the same name are gathered under one key, not listed again.
        QCOMPARE(keys.count("language"), 1);
    }

    void stream_without_id() {
        const MediaInfoReport r = get_media_info(media("audio.aac")).report;
        QCOMPARE(r.audio_tracks.size(), 1u);
        // A raw AAC stream has no container to number its tracks. The track must still be there,
        // with its other fields and no id.
        QCOMPARE(r.audio_tracks[0].track_id(), std::nullopt);
        QVERIFY(r.audio_tracks[0].get("format"));
    }

    void legacy_stream_display_only_when_asked() {
        // get_media_info asks for the legacy display, which lists both rates of this stream; the
        // current display gives just 96000.
        const MediaInfoReport legacy = get_media_info(media("audio_sbr.m4a")).report;
        QCOMPARE(legacy.audio_tracks[0].get("sampling_rate"), QStringLiteral("96000 / 48000"));
        const MediaInfoReport current =
            read_media_info(media("audio_sbr.m4a"), StreamDisplay::Current);
        QCOMPARE(current.audio_tracks[0].get("sampling_rate"), QStringLiteral("96000"));
        // The option is process-wide in MediaInfo: it must not stick to the next report.
        QCOMPARE(get_media_info(media("audio_sbr.m4a")).report.audio_tracks[0].get("sampling_rate"),
                 QStringLiteral("96000 / 48000"));
    }

    void missing_file_names_the_file() {
        const QString path = media("no such file.mp4");
        // The exception is caught by hand because its message is checked too: it has to contain
        // the path.
        try {
            get_media_info(path);
            QFAIL("no error");
        } catch (const MediaInfoError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }

    void non_media_and_truncated_files_give_plain_reports() {
        QTemporaryDir dir;
        QFile text(dir.filePath("notes.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some words\n");
        // Closed before the report is made, so the buffered text is on disk when the library opens
        // the file by name.
        text.close();
        // The .mp4 ending doesn't count: the content is plain text, so a general track is reported
        // but no streams.
        const MediaInfoReport plain = get_media_info(text.fileName()).report;
        QCOMPARE(plain.general_tracks.size(), 1u);
        QVERIFY(plain.video_tracks.empty() && plain.audio_tracks.empty());

        QFile whole(media("video.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(dir.filePath("cut.mp4"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Keeps the first 5000 bytes only. The check asks for a general track and leaves open
        // which streams can still be read.
        cut.write(whole.read(5000));
        cut.close();
        QCOMPARE(get_media_info(cut.fileName()).report.general_tracks.size(), 1u);
    }

    void non_ascii_path_under_c_locale() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8("vidéo 日本.mp4"));
        QVERIFY(QFile::copy(media("video.mp4"), path));
        // Under the C locale, converting wide text to bytes fails for letters outside ASCII, so
        // the path must reach the library without depending on it. The setting applies to the
        // whole process and stays in force for the tests that follow.
        std::setlocale(LC_CTYPE, "C");
        QCOMPARE(get_media_info(path).report.video_tracks.size(), 1u);
    }

    void missing_library_is_a_clear_error() {
        // A library object of its own, with a name that can't be found, so the failed load doesn't
        // touch the one the other tests use.
        MediaInfoLibrary missing(QStringLiteral("quillane-no-such-mediainfo"), 0);
        for (int attempt = 0; attempt < 2; ++attempt) { // a failed load is tried again, not kept
            try {
                missing.oldxml_report(media("video.mp4"), L"1");
                QFAIL("no error");
            } catch (const MediaInfoError& e) {
                QVERIFY2(e.message().startsWith(
                             QStringLiteral("The MediaInfo library could not be loaded")),
                         qPrintable(e.message()));
            }
        }
    }

    // The library is loaded by whichever thread comes first, and its options are process-wide:
    // reports made at once from several threads must each keep their own stream display.
    void reports_from_several_threads_keep_their_options() {
        // Sized before the threads start: each writes its own element, so no lock is needed, but
        // the vector must not grow meanwhile.
        std::vector<QString> rates(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < rates.size(); ++i)
            threads.emplace_back([&rates, i] {
                // Odd indexes ask for the current display and even ones for the legacy one, so
                // both are in use at once: rates[0] must be 96000 / 48000 and rates[1] 96000.
                const StreamDisplay display =
                    i % 2 ? StreamDisplay::Current : StreamDisplay::Legacy;
                rates[i] = read_media_info(media("audio_sbr.m4a"), display)
                               .audio_tracks[0]
                               .get("sampling_rate")
                               .value_or(QString());
            });
        // Joining first makes the results complete before they are compared, and keeps the checks
        // in the test's own thread.
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < rates.size(); ++i)
            QCOMPARE(rates[i], i % 2 ? QStringLiteral("96000") : QStringLiteral("96000 / 48000"));
    }

    // The element A is closed as B. The text goes straight to the parser, so this needs neither a
    // media file nor the library, and half-read tracks must not come back as a report.
    void malformed_xml_is_an_error() {
        QVERIFY_THROWS_EXCEPTION(
            MediaInfoError,
            MediaInfoReport::from_oldxml(QStringLiteral(
                "<Mediainfo><File><track type=\"General\"><A>1</B></track></File></Mediainfo>")));
    }
};

QTEST_GUILESS_MAIN(TestMediaInfo)
#include "test_media_info.moc"
