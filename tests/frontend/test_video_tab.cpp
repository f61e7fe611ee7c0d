/*
 * Feeds files and hand-made reports to the video page, then checks what it displays, signals and
 * exports. Drop tests call _handle_dropped_file and wait until the hub has sent its disable signal
 * twice before they look at the recorded signals. The spies and any dialog answer must be in place
 * before the drop, or they would miss what it triggers. Loader tests skip the hub and pass a
 * report straight to _update_ui, after putting other values in the widgets so that a stale one
 * shows up.
 */
#include "core/media/media_info.h"
#include "frontend_desktop/global_signals.h"
#include "core/prefill/output_path.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "support/modal_answers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace quillane;

namespace {

// The canonical form matches the paths that the page puts in its signals and its exported state.
// canonicalFilePath() gives an empty string for a file that does not exist, so a missing sample
// shows up as an empty path.
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

// Reaches the loaders with reports made up for the case at hand.
class VideoPage : public VideoTab {
public:
    using VideoTab::_update_ui;
    using VideoTab::VideoTab;
};

// The track is filled before push_back, which stores a copy; fields added to the local afterwards
// would not reach the report. An empty list still gives a report with one video track.
MediaInfoReport video_report(const QList<QPair<QString, QString>>& fields) {
    MediaInfoReport report;
    MediaInfoTrack track(QStringLiteral("Video"));
    for (const auto& [key, value] : fields)
        track.add_rendering(key, value);
    report.video_tracks.push_back(track);
    return report;
}

// The check box sits inside a holder widget in column 0, so it is searched for below the cell
// widget. The result is null when the cell has no widget or the holder has no box.
QCheckBox* tick_box(QTableWidget* table, int row) {
    QWidget* holder = table->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

void press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

// Hub signals a video file sends to the other pages.
struct VideoNews {
    // A spy records from its construction on, so a VideoNews has to be created before the file is
    // dropped. The hub is shared by all pages in the process, so a fresh one per test keeps the
    // counts apart.
    QSignalSpy audio{&GSigs(), &GlobalSignals::video_audio_tracks_detected};
    QSignalSpy subtitle{&GSigs(), &GlobalSignals::video_subtitle_tracks_detected};
    QSignalSpy chapters{&GSigs(), &GlobalSignals::chapters_updated};
    QSignalSpy output{&GSigs(), &GlobalSignals::video_generate_output_filepath};
    QSignalSpy enabled{&GSigs(), &GlobalSignals::main_window_set_disabled};
    // One drop sends two of these signals, one to disable the window and one to enable it again.
    // The count must be exactly 2, so the object serves a single drop.
    bool done() const { return enabled.count() == 2; }
};

} // namespace

class TestVideoTab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ensure_utf8_ctype(); }

    void page_shape() {
        VideoTab page;
        // isHidden() is used because the page is never shown: isVisible() would be false for the
        // title entry as well and could not tell the two apart.
        QVERIFY(page.default_checkbox->isHidden());
        QVERIFY(page.forced_checkbox->isHidden());
        QVERIFY(page.title_combo->isHidden());
        QVERIFY(!page.title_entry->isHidden());
        QCOMPARE(page.title_entry->placeholderText(), QStringLiteral("Enter title..."));
        QCOMPARE(page.content_layout->indexOf(page.title_entry) + 1,
                 page.content_layout->indexOf(page.title_combo));
        QCOMPARE(page.content_layout->contentsMargins(), QMargins(0, 0, 9, 0));
        QVERIFY(!page.is_tab_ready());
        QVERIFY(!page.export_state());
    }

    void raw_inputs_never_open_the_import_dialog_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("raw h264") << media("video.h264");
    }

    void raw_inputs_never_open_the_import_dialog() {
        QFETCH(QString, file);
        VideoTab page;
        VideoNews news;
        ModalAnswers answers;
        // No answer is queued for this drop, so a dialog of any kind counts as unexpected.
        page._handle_dropped_file({file});
        // QTRY_VERIFY keeps the event loop running while it waits, so work that finishes after
        // _handle_dropped_file returns can still deliver its signals.
        QTRY_VERIFY(news.done());
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(news.audio.count(), 0);
        QCOMPARE(news.chapters.count(), 0);
        QCOMPARE(news.output.count(), 1);
        QVERIFY(page.media_info_tree->topLevelItemCount() > 0);
        QVERIFY(page.is_tab_ready());
    }

    // An AVI's audio would otherwise be lost: it comes over like an MP4's (MPEG-4 video, MP3).
    void avi_offers_its_audio_through_the_import_dialog() {
        VideoTab page;
        VideoNews news;
        ModalAnswers answers;
        QStringList rows;
        answers.then([&](QWidget* dialog) {
            auto* import = qobject_cast<TrackImportDialog*>(dialog);
            // A failed QVERIFY in here returns from the lambda only; the test function itself goes
            // on and is marked as failed.
            QVERIFY(import);
            // The cell texts are copied while the dialog is open, to be compared after it has
            // closed. Columns 1 and 3 are joined by a space, as in "Audio" + "MPEG Audio (2ch)".
            for (int row = 0; row < import->table()->rowCount(); ++row)
                rows << import->table()->item(row, 1)->text() + ' ' +
                            import->table()->item(row, 3)->text();
            press(dialog, QDialogButtonBox::Ok);
        });
        page._handle_dropped_file({media("video.avi")});
        QTRY_VERIFY(news.done());
        QVERIFY(answers.all_used());
        QCOMPARE(rows, (QStringList{"Video MPEG-4 Visual (320x240)", "Audio MPEG Audio (2ch)"}));
        QCOMPARE(news.audio.count(), 1);
        QCOMPARE(news.audio[0][1].toString(), media("video.avi"));
        // Argument 1 is the file and argument 2 the list of chosen track ids. The list carries the
        // track's own id, 1 in this AVI, while the first audio track of the MP4 below has id 2.
        QCOMPARE(news.audio[0][2].value<QList<int>>(), QList<int>{1});
        QCOMPARE(news.subtitle.count(), 0);
        QCOMPARE(news.output.count(), 1);
        QVERIFY(page.is_tab_ready());
    }

    // One audio track and the chapters ticked: one audio id, no subtitle signal, chapters.
    void mp4_import_sends_the_chosen_tracks() {
        VideoTab page;
        VideoNews news;
        ModalAnswers answers;
        bool enabled = false;
        answers.then([&](QWidget* dialog) {
            auto* import = qobject_cast<TrackImportDialog*>(dialog);
            QVERIFY(import);
            // Read while the dialog is open, because loading disables the main window and the
            // dialog must still take clicks during that time.
            enabled = import->isEnabled();
            QCOMPARE(import->table()->rowCount(), 5);
            // Boxes start ticked, so the rows left alone are imported: unticking rows 2 and 3
            // leaves audio 2 and the chapters.
            tick_box(import->table(), 2)->setChecked(false); // audio 3
            tick_box(import->table(), 3)->setChecked(false); // subtitle 4
            press(dialog, QDialogButtonBox::Ok);
        });
        page._handle_dropped_file({media("video.mp4")});
        QTRY_VERIFY(news.done());
        QVERIFY(answers.all_used());
        QVERIFY(enabled);

        QCOMPARE(news.audio.count(), 1);
        QCOMPARE(news.audio.first().at(1).toString(), media("video.mp4"));
        QCOMPARE(news.audio.first().at(2).value<QList<int>>(), QList<int>{2});
        // With no subtitle row ticked the signal is not sent at all, rather than sent with an
        // empty list.
        QCOMPARE(news.subtitle.count(), 0);
        QCOMPARE(news.chapters.count(), 1);
        const QString chapters = news.chapters.first().first().toString();
        QVERIFY2(chapters.contains(QStringLiteral("CHAPTER01NAME=Opening Scene")),
                 qPrintable(chapters));
        QVERIFY(!chapters.contains(QStringLiteral("CHAPTER04")));
        QCOMPARE(news.output.count(), 1);
    }

    // Cancelling imports nothing, still proposes the output path and fills the page.
    void cancelled_import_still_fills_the_page() {
        // Declared before the page and so destroyed after it: the copied file stays on disk for as
        // long as the page exists.
        QTemporaryDir dir;
        const QString show = dir.filePath(QStringLiteral("Show.S01E01.mp4"));
        QVERIFY(QFile::copy(media("video.mp4"), show));
        VideoTab page;
        VideoNews news;
        ModalAnswers answers;
        answers.then([](QWidget* dialog) { press(dialog, QDialogButtonBox::Cancel); });
        page._handle_dropped_file({show});
        QTRY_VERIFY(news.done());
        QVERIFY(answers.all_used());
        QCOMPARE(news.audio.count() + news.subtitle.count() + news.chapters.count(), 0);
        QCOMPARE(news.output.count(), 1);
        // The folder is made canonical because the temporary directory may be reached through a
        // symbolic link. The dot inside "Show.S01E01" must survive; only ".mp4" gives way to
        // "_new.mp4".
        QCOMPARE(news.output.first().first().toString(),
                 QFileInfo(dir.path()).canonicalFilePath() + "/Show.S01E01_new.mp4");
        QVERIFY(page.media_info_tree->topLevelItemCount() > 0);
        // Cancel refuses the tracks, not the file: the page still takes it as its input and can
        // export it.
        const auto state = page.export_state();
        QVERIFY(state);
        QCOMPARE(state->input_file, QFileInfo(show).canonicalFilePath());
    }

    void file_without_video_track_is_refused() {
        QWidget window;
        // Stands in for the main window, so that the window really is disabled during the load.
        // That gives meaning to the check on the box and to the one at the end.
        connect(&GSigs(), &GlobalSignals::main_window_set_disabled, &window, &QWidget::setDisabled);
        // The window owns the page and deletes it, so the test does not.
        auto* page = new VideoTab(&window);
        VideoNews news;
        ModalAnswers answers;
        QString shown;
        answers.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            // A disabled box would ignore the click on OK and never close.
            QVERIFY(box && box->isEnabled());
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        page->_handle_dropped_file({media("audio.aac")});
        QTRY_VERIFY(news.done());
        QVERIFY(answers.all_used());
        QCOMPARE(shown, "No Video Track Found|No video track found in file: " + media("audio.aac"));
        // A refused file leaves no trace on the page: the input stays empty, the tab is not ready
        // and no output path is proposed.
        QCOMPARE(page->input_entry->toPlainText(), QString());
        QVERIFY(!page->is_tab_ready());
        QCOMPARE(news.output.count() + news.chapters.count(), 0);
        // The window must be enabled again even when the load ends in a refusal.
        QVERIFY(window.isEnabled());
    }

    void proposed_output_path_drops_only_last_extension_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("episode") << "/d/Show.S01E01.mp4"
                                 << "/d/Show.S01E01_new.mp4";
        QTest::newRow("avi") << "/d/movie.avi"
                             << "/d/movie_new.mp4";
        // Only the text after the last dot goes: "show.s01.avi" becomes "show.s01" and then
        // "show.s01_new.mp4". The new extension is .mp4 whatever the input had, and is added even
        // if there was none.
        QTest::newRow("several dots") << "/d/show.s01.avi"
                                      << "/d/show.s01_new.mp4";
        QTest::newRow("no suffix") << "/d/stream"
                                   << "/d/stream_new.mp4";
    }

    void proposed_output_path_drops_only_last_extension() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(proposed_output_path(input), output);
    }

    void language_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("track_language");
        QTest::addColumn<QString>("expected");
        // The file name is consulted only when the track has no language. A code that is present
        // but not recognised, such as "en-US", leaves the choice blank even though the name
        // contains ".en".
        QTest::newRow("track wins over name") << "/d/Show.en.mp4"
                                              << "de"
                                              << "German";
        QTest::newRow("upper-case code") << "/d/Show.mp4"
                                         << "JA"
                                         << "Japanese";
        QTest::newRow("unknown code, name not asked") << "/d/Show.en.mp4"
                                                      << "en-US"
                                                      << "";
        QTest::newRow("no track language: name") << "/d/Show.fr.mp4"
                                                 << ""
                                                 << "French";
        QTest::newRow("nothing") << "/d/Show.mp4"
                                 << ""
                                 << "";
    }

    void language() {
        QFETCH(QString, file);
        QFETCH(QString, track_language);
        QFETCH(QString, expected);
        VideoPage page;
        // Starts from another entry, so the rows that expect an empty text fail if the page merely
        // leaves the old choice alone.
        page.lang_combo->setCurrentIndex(3);
        page.input_entry->setPlainText(file);
        QList<QPair<QString, QString>> fields{{"track_id", "1"}};
        // An empty value stands for a track without the field, so the key is left out instead of
        // being added with a blank value.
        if (!track_language.isEmpty())
            fields.append({"language", track_language});
        page._update_ui(video_report(fields), file);
        QCOMPARE(page.lang_combo->currentText(), expected);
    }

    void delay_and_title_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("delay");
        // source_delay takes precedence: with 100 there and 42 in delay, the spin box shows 100. A
        // missing delay and one that is not a number, such as "soon", both give 0.
        QTest::newRow("source delay first")
            << QStringList{"source_delay", "100", "delay", "42"} << 100;
        QTest::newRow("delay") << QStringList{"delay", "42"} << 42;
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("not a number") << QStringList{"delay", "soon"} << 0;
    }

    void delay_and_title() {
        QFETCH(QStringList, fields);
        QFETCH(int, delay);
        VideoPage page;
        // A leftover 7 would show that the page skipped the field, since the cases without a
        // usable delay expect 0.
        page.delay_spinbox->setValue(7);
        page.title_entry->setText(QStringLiteral("old"));
        QList<QPair<QString, QString>> pairs{{"title", "Main Feature"}};
        // The list is flat, key then value, so it is read in steps of two: four entries give pairs
        // at 0 and 2. The i + 1 bound keeps fields[i + 1] in range and gives no pairs for an empty
        // list.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            pairs.append({fields[i], fields[i + 1]});
        page._update_ui(video_report(pairs), QStringLiteral("/d/x.mp4"));
        QCOMPARE(page.delay_spinbox->value(), delay);
        QCOMPARE(page.title_entry->text(), QStringLiteral("Main Feature"));
    }

    void export_and_reset() {
        VideoPage page;
        // No file is loaded here; the state comes from what the widgets hold. Blanks and the line
        // break around the path, and those around the title, must be gone from the exported
        // values.
        page.input_entry->setPlainText(QStringLiteral("  /d/movie.avi \n"));
        page.lang_combo->setCurrentIndex(1);
        page.title_entry->setText(QStringLiteral("  Feature "));
        // A spin box clamps to its range, so this also needs a minimum of -250 or lower.
        page.delay_spinbox->setValue(-250);
        const auto state = page.export_state();
        QVERIFY(state);
        QCOMPARE(state->input_file, QStringLiteral("/d/movie.avi"));
        // Checked before the next line dereferences it; QVERIFY leaves the test when it fails.
        QVERIFY(state->language);
        QCOMPARE(state->language->name_text(), QStringLiteral("English"));
        QCOMPARE(state->title, QStringLiteral("Feature"));
        QCOMPARE(state->delay_ms, -250);

        page.reset_tab();
        QCOMPARE(page.title_entry->text(), QString());
        // A reset clears the input path too, and without one there is no state to export, just as
        // on a new page.
        QVERIFY(!page.export_state());
    }
};

QTEST_MAIN(TestVideoTab)
#include "test_video_tab.moc"
