// Files from outside the window: the command line, and a second start handing its files to the
// running window over the per-user socket.
#include "core/config.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/command_line.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/instance/file_opener.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "support/modal_answers.h"
#include "support/page_media.h"
#include "support/test_files.h"

#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace quillane;

// Lets a FileKind travel in a QVariant, which the test columns and QFETCH need. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(FileKind)

namespace {
// Finds the container through the "multi_track" property, so it serves both the audio and the
// subtitle page. A page without that property must not be passed, since the cast is not checked.
// Paths come in tab order, and an unused track gives an empty string, so a leftover empty page
// would show in a comparison.
QStringList page_files(QWidget* kind_page) {
    auto* container =
        qobject_cast<MultiTabbedTabWidget*>(kind_page->property("multi_track").value<QObject*>());
    QStringList files;
    for (QWidget* page : container->get_all_tab_widgets())
        files.append(qobject_cast<BaseTab*>(page)->input_entry->toPlainText());
    return files;
}
} // namespace

class TestOpenFromOutside : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ensure_utf8_ctype();
        // Offscreen Qt reports window hints it cannot keep; reports go to the log of the run.
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            std::fprintf(stderr, "error report: %s: %s\n", qPrintable(title), qPrintable(report));
        });
        // Ends the run before the first test if the settings would lie outside the working
        // directory.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
    }

    // The rows are resolved against "/work/d", so "../c.txt" becomes "/work/c.txt". After "--"
    // everything is a file, even "--version", and the version flag stays off. An unknown option is
    // listed apart and does not stop the files after it.
    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("relative and absolute")
            << QStringList{"a.mp4", "/m/b.srt", "../c.txt"} << false
            << QStringList{"/work/d/a.mp4", "/m/b.srt", "/work/c.txt"} << QStringList{};
        QTest::newRow("version") << QStringList{"--version"} << true << QStringList{}
                                 << QStringList{};
        QTest::newRow("after --") << QStringList{"--", "-odd.mp4", "--version"} << false
                                  << QStringList{"/work/d/-odd.mp4", "/work/d/--version"}
                                  << QStringList{};
        QTest::newRow("file URL") << QStringList{"file:///m/a%20b.mp4"} << false
                                  << QStringList{"/m/a b.mp4"} << QStringList{};
        QTest::newRow("unknown option")
            << QStringList{"--fullscreen", "a.srt"} << false << QStringList{"/work/d/a.srt"}
            << QStringList{"--fullscreen"};
    }
    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, version);
        QFETCH(QStringList, files);
        QFETCH(QStringList, unknown);
        // The directory is passed in rather than taken from the process, so the paths need not
        // exist.
        const CommandLine parsed = parse_command_line(arguments, "/work/d");
        QCOMPARE(parsed.show_version, version);
        QCOMPARE(parsed.files, files);
        QCOMPARE(parsed.unknown_options, unknown);
    }

    // The paths name no real files: the kind comes from the name alone. Only the last suffix
    // counts in "a.b.ttxt", and "mp4" without a dot is a name and not a suffix.
    void file_kind_by_suffix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("mp4 is a video first") << "/m/a.mp4" << FileKind::Video;
        QTest::newRow("h265") << "/m/a.h265" << FileKind::Video;
        QTest::newRow("m4a") << "/m/a.m4a" << FileKind::Audio;
        QTest::newRow("opus") << "/m/a.opus" << FileKind::Audio;
        QTest::newRow("srt") << "/m/a.srt" << FileKind::Subtitle;
        QTest::newRow("ttxt") << "/m/a.b.ttxt" << FileKind::Subtitle;
        QTest::newRow("chapters") << "/m/chapters.txt" << FileKind::Chapters;
        QTest::newRow("any letter case, as on a drop") << "/m/A.MP4" << FileKind::Video;
        QTest::newRow("chapters in capitals") << "/m/CHAPTERS.TXT" << FileKind::Chapters;
        QTest::newRow("mkv") << "/m/a.mkv" << FileKind::Unknown;
        QTest::newRow("no suffix") << "/m/mp4" << FileKind::Unknown;
    }
    void file_kind_by_suffix() {
        QFETCH(QString, path);
        QFETCH(FileKind, kind);
        QCOMPARE(file_kind(path), kind);
    }

    // Audio before the video on the line, two audio files, a subtitle file, chapters, and what
    // cannot be taken: every file ends on its page and the rest is named in the status bar.
    void files_reach_their_pages() {
        QTemporaryDir tmp;
        const QString unknown = tmp.filePath("notes.pdf");
        // Creates an empty file, so that notes.pdf is turned down for its kind. gone.srt is the
        // opposite case: its suffix is known, but the file is never created.
        QVERIFY(QFile(unknown).open(QIODevice::WriteOnly));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalAnswers answers; // none expected
        FileOpener opener(window);
        opener.open({test_media("audio.aac"), test_media("video_only.avi"),
                     test_media("audio_sbr.m4a"), test_media("subs.srt"),
                     test_media("chapters.txt"), unknown, tmp.filePath("gone.srt")});

        auto* video = qobject_cast<VideoTab*>(window.tabs.at(Tabs::Video));
        // The files are loaded after open() has returned, so the pages are polled instead of
        // compared at once.
        QTRY_COMPARE(video->input_entry->toPlainText(), test_media("video_only.avi"));
        // The tracks must keep the order of the command line, although a video stood between them.
        // Two files have to arrive here, and the limit is 10 seconds instead of the default 5.
        QTRY_COMPARE_WITH_TIMEOUT(
            page_files(window.tabs.at(Tabs::Audio)),
            (QStringList{test_media("audio.aac"), test_media("audio_sbr.m4a")}), 10000);
        QTRY_COMPARE(page_files(window.tabs.at(Tabs::Subtitles)),
                     QStringList{test_media("subs.srt")});
        auto* chapters = qobject_cast<ChapterTab*>(window.tabs.at(Tabs::Chapters));
        QTRY_COMPARE(chapters->chapter_editor->toPlainText(),
                     QString::fromUtf8(read_file(test_media("chapters.txt"))));
        // The window is disabled while files are being taken in, so being enabled again marks the
        // end of the batch. Only then is the message final.
        QTRY_VERIFY(window.isEnabled());
        QTRY_COMPARE(window.status_bar->currentMessage(),
                     QStringLiteral("Not opened: notes.pdf (unknown kind), gone.srt (not found)"));
        // The video page stays in front, although files went to other pages after it.
        QCOMPARE(window.stacked_widget->currentIndex(), tab_index(Tabs::Video));
        QCOMPARE(answers.unexpected(), 0);

        // A later batch adds a page rather than replacing a track.
        opener.open({test_media("audio.aac")});
        // Two tracks from the first batch and one from this. The file is already open in the first
        // track and still gets a page of its own.
        QTRY_COMPARE(page_files(window.tabs.at(Tabs::Audio)).size(), 3);
        QTRY_VERIFY(window.isEnabled());
    }

    // Several videos or a folder become a batch, handed on untouched; the pages stay as they were.
    void several_videos_or_a_folder_open_the_batch_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("batch");
        QTest::newRow("two videos")
            << QStringList{test_media("video_only.avi"), test_media("video.h264")} << true;
        // The folder that holds the test media. The path is passed as it is, and its contents are
        // not listed here.
        QTest::newRow("a folder") << QStringList{QFileInfo(test_media("video_only.avi")).path()}
                                  << true;
        QTest::newRow("one video with its files")
            << QStringList{test_media("video_only.avi"), test_media("subs.srt")} << false;
    }
    void several_videos_or_a_folder_open_the_batch() {
        QFETCH(QStringList, paths);
        QFETCH(bool, batch);
        // Built before the disconnect below, because the window makes its connections when it is
        // constructed.
        MainWindow window;
        // The spy is a receiver of its own, so it goes on recording after the window has been
        // disconnected.
        QSignalSpy requests(&GSigs(), &GlobalSignals::batch_requested);
        // The window's own dialog is not wanted here: only what reaches it.
        QObject::disconnect(&GSigs(), &GlobalSignals::batch_requested, &window, nullptr);
        FileOpener opener(window);
        opener.open(paths);
        auto* video = qobject_cast<VideoTab*>(window.tabs.at(Tabs::Video));
        if (batch) {
            // No waiting: the request has to be sent before open() returns. The paths are compared
            // whole, so a folder must arrive as a folder and not as its files.
            QCOMPARE(requests.count(), 1);
            QCOMPARE(requests.front().front().toStringList(), paths);
            QVERIFY(video->input_entry->toPlainText().isEmpty());
        } else {
            // A single video with its companions is no batch, so it goes to the pages in the usual
            // way.
            QCOMPARE(requests.count(), 0);
            QTRY_COMPARE(video->input_entry->toPlainText(), test_media("video_only.avi"));
            QTRY_VERIFY(window.isEnabled());
        }
    }

    // At start only the first page is built; a file may need the others.
    void pages_still_waiting_are_built_for_a_file() {
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        FileOpener opener(window);
        opener.open({test_media("chapters.txt")});
        // Looked up after open(), which has to build the page first. A null pointer here would
        // mean that the chapters page is still waiting.
        auto* chapters = qobject_cast<ChapterTab*>(window.tabs.at(Tabs::Chapters));
        QVERIFY(chapters);
        // Compared at once, so the text must be in the editor when open() returns.
        QCOMPARE(chapters->chapter_editor->toPlainText(),
                 QString::fromUtf8(read_file(test_media("chapters.txt"))));
    }
};

QTEST_MAIN(TestOpenFromOutside)
#include "test_open_from_outside.moc"
