// Every kind of file the input pages take, each through its page with the real MP4Box: dropped,
// imported where the import dialog opens, added and run; the output read back with MediaInfo.
// Each file prints one row of the table. The inputs carry '#', ':' and spaces in their names.
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "support/page_test_setup.h"
#include "support/user_road.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace quillane;

namespace {
const QString FORMATS = QStringLiteral(QUILLANE_TEST_DATA "/formats/");
// The video beside the audio and subtitle files: a raw H.264 stream, which opens no dialog.
const QString COMPANION = QStringLiteral("video.264");

QString find_mp4box() {
    const QString lower = QStandardPaths::findExecutable(QStringLiteral("mp4box"));
    return lower.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("MP4Box")) : lower;
}

QString formats_of(const std::vector<MediaInfoTrack>& tracks) {
    QStringList formats;
    for (const MediaInfoTrack& track : tracks)
        formats << track.get(QStringLiteral("format")).value_or(QStringLiteral("?"));
    return formats.join(QLatin1Char('+'));
}

// "video AVC, audio AAC", the tracks of a file by kind.
QString tracks_text(const MediaInfoReport& report) {
    QStringList kinds;
    for (const auto& [name, tracks] :
         {std::pair{"video", &report.video_tracks}, std::pair{"audio", &report.audio_tracks},
          std::pair{"text", &report.text_tracks}}) {
        if (!tracks->empty())
            kinds << QLatin1String(name) + QLatin1Char(' ') + formats_of(*tracks);
    }
    return kinds.join(QStringLiteral(", "));
}

const char* page_name(Tabs page) {
    return page == Tabs::Video ? "video" : page == Tabs::Audio ? "audio" : "subtitle";
}
} // namespace

class TestFormatTable : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    QString _mp4box;

    // A copy of a test file under a name with the characters MP4Box and file names make hard.
    QString awkward_copy(const QString& file) {
        const QString copy = _tmp.filePath(QStringLiteral("Show #1: ") + file);
        QFile::remove(copy);
        if (!QFile::copy(FORMATS + file, copy))
            return QString();
        // A VobSub index needs its picture stream beside it, under the same name.
        if (file.endsWith(QLatin1String(".idx"))) {
            const QString sub = file.chopped(4) + QStringLiteral(".sub");
            QFile::remove(copy.chopped(4) + QStringLiteral(".sub"));
            if (!QFile::copy(FORMATS + sub, copy.chopped(4) + QStringLiteral(".sub")))
                return QString();
        }
        return QFileInfo(copy).canonicalFilePath();
    }

    // Waits until no page inspects a file and the window is usable again.
    static void wait_for_pages(road::UserRoad& user) {
        const auto busy = [&user] {
            if (!user.window.isEnabled() || user.video->is_inspecting())
                return true;
            for (auto* container : {user.audio->multi_track, user.subtitles->multi_track})
                for (QWidget* page : container->get_all_tab_widgets())
                    if (qobject_cast<BaseTab*>(page)->is_inspecting())
                        return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 15000);
    }

    // Drops the file on the page (its first track page for audio and subtitles); every import
    // dialog that opens is accepted with all its rows ticked. Returns the dialogs that opened.
    static int take(road::UserRoad& user, Tabs page, const QString& path) {
        user.show_page(page);
        BaseTab* target = user.video;
        if (page == Tabs::Audio)
            target = qobject_cast<BaseTab*>(user.audio->multi_track->get_all_tab_widgets()[0]);
        if (page == Tabs::Subtitles)
            target =
                qobject_cast<BaseTab*>(user.subtitles->multi_track->get_all_tab_widgets()[0]);
        int dialogs = 0;
        ModalAnswers answers;
        for (int i = 0; i < 3; ++i) {
            answers.then([&dialogs](QWidget* dialog) {
                ++dialogs;
                auto* import = qobject_cast<TrackImportDialog*>(dialog);
                QVERIFY2(import, qPrintable(dialog->windowTitle()));
                QTest::mouseClick(
                    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
            });
        }
        road::drop_file(target, path);
        if (!QTest::currentTestFailed())
            wait_for_pages(user);
        return dialogs;
    }

private slots:
    void initTestCase() {
        prepare_page_test();
        _mp4box = find_mp4box();
        if (!_mp4box.isEmpty())
            Conf().set_mp4box_path(_mp4box);
    }

    void every_accepted_kind_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Tabs>("page");
        QTest::addColumn<int>("dialogs"); // import dialogs that open
        QTest::addColumn<QString>("expected"); // the output's tracks
        const auto row = [](const char* file, Tabs page, int dialogs, const char* expected) {
            QTest::newRow(file) << QString::fromLatin1(file) << page << dialogs
                                << QString::fromLatin1(expected);
        };
        row("video_mpeg4_mp3.avi", Tabs::Video, 1, "video MPEG-4 Visual, audio MPEG Audio");
        row("video_h264_aac.mp4", Tabs::Video, 1, "video AVC, audio AAC");
        row("video_h264_text.m4v", Tabs::Video, 1, "video AVC, text Timed Text");
        row("video_hevc.mp4", Tabs::Video, 0, "video HEVC");
        row("video_av1.mp4", Tabs::Video, 0, "video AV1");
        row("video.m1v", Tabs::Video, 0, "video MPEG Video");
        row("video.m2v", Tabs::Video, 0, "video MPEG Video");
        row("video.264", Tabs::Video, 0, "video AVC");
        row("video.h264", Tabs::Video, 0, "video AVC");
        row("video.avc", Tabs::Video, 0, "video AVC");
        row("video.hevc", Tabs::Video, 0, "video HEVC");
        row("video.h265", Tabs::Video, 0, "video HEVC");
        row("audio.ac3", Tabs::Audio, 0, "video AVC, audio AC-3");
        row("audio.eac3", Tabs::Audio, 0, "video AVC, audio E-AC-3");
        row("audio.ec3", Tabs::Audio, 0, "video AVC, audio E-AC-3");
        row("audio.aac", Tabs::Audio, 0, "video AVC, audio AAC");
        row("audio_aac.m4a", Tabs::Audio, 0, "video AVC, audio AAC");
        row("audio_alac.m4a", Tabs::Audio, 0, "video AVC, audio ALAC");
        row("audio_aac.mp4", Tabs::Audio, 0, "video AVC, audio AAC");
        row("audio.mp2", Tabs::Audio, 0, "video AVC, audio MPEG Audio");
        row("audio.mp3", Tabs::Audio, 0, "video AVC, audio MPEG Audio");
        row("audio.opus", Tabs::Audio, 0, "video AVC, audio Opus");
        row("audio_vorbis.ogg", Tabs::Audio, 0, "video AVC, audio Vorbis");
        row("subs_utf8.srt", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_utf8_bom.srt", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_cp1252.srt", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_tags.srt", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs.ttxt", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_text.mp4", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_text.m4v", Tabs::Subtitles, 0, "video AVC, text Timed Text");
        row("subs_vobsub.idx", Tabs::Subtitles, 0, "video AVC, text VobSub");
    }
    void every_accepted_kind() {
        QFETCH(QString, file);
        QFETCH(Tabs, page);
        QFETCH(int, dialogs);
        QFETCH(QString, expected);
        if (_mp4box.isEmpty())
            QSKIP("MP4Box is not on the PATH: the format table did not run");
        const QString input = awkward_copy(file);
        QVERIFY2(!input.isEmpty(), qPrintable(file));
        const QString input_tracks = tracks_text(get_media_info(input).report);

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        road::UserRoad user(window);
        QVERIFY(user.has_pages());
        if (page != Tabs::Video) {
            const QString companion = awkward_copy(COMPANION);
            QCOMPARE(take(user, Tabs::Video, companion), 0);
        }
        QCOMPARE(take(user, page, input), dialogs);
        if (QTest::currentTestFailed())
            return;
        const QString output = _tmp.filePath(QStringLiteral("Out #1: %1.mp4").arg(file));
        QFile::remove(output);
        user.add_to_queue(output);
        if (QTest::currentTestFailed())
            return;
        user.run_queue(60000);
        if (QTest::currentTestFailed())
            return;

        const QString output_tracks = tracks_text(get_media_info(output).report);
        // Printed whatever the outcome, for the table of what works (the log keeps it).
        const QString line =
            QStringLiteral("format table: %1 %2 in: %3 out: %4 %5\n")
                .arg(file.leftJustified(20), (QLatin1String(page_name(page)) + " page").leftJustified(14),
                     input_tracks.leftJustified(36), output_tracks.leftJustified(36),
                     output_tracks == expected ? QStringLiteral("ok") : QStringLiteral("WRONG"));
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        QCOMPARE(output_tracks, expected);
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestFormatTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_format_table.moc"
