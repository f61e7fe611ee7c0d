/*
 * Drives the subtitle pages in two ways and compares what they export for the job. Some tests drop
 * real files on a page or emit the signal for tracks found in a video, then wait until the
 * inspection that follows is done. Others pass a hand-built report straight to the page's update
 * step, where the file need not exist. Dialogs opened on the way are answered by a queued
 * callback, or their absence is checked, and the outcome is read from the exported states and the
 * check boxes.
 */
#include "core/media/media_info.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/subtitle_tab.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/track_selector_dialog.h"
#include "support/modal_answers.h"
#include "support/page_media.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quillane;

namespace {

// Makes the update step callable from a test, so a made-up report can be fed in without an
// inspection.
class SubtitlePage : public SubtitleTab {
public:
    using SubtitleTab::_update_ui;
    using SubtitleTab::SubtitleTab;
};

// The pages are SubtitleTabs; reading one as a SubtitlePage would be undefined behaviour.
SubtitleTab* page(MultiSubtitleTab& tab, int i) {
    // The cast checks nothing at run time and value() gives null for an index out of range, so the
    // index must name an existing page.
    return static_cast<SubtitleTab*>(tab.multi_track->get_all_tab_widgets().value(i));
}

} // namespace

class TestSubtitleTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ensure_utf8_ctype(); }

    // Subtitle files are forced by their name; only MP4 tracks have ids.
    void subtitle_files_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("is_default");
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<int>>("track_id");
        QTest::addColumn<bool>("hearing_impaired");
        // The flag and the language both come from the parts of the name between the dots: Forced
        // sets the box, eng gives English.
        QTest::newRow("Forced and English") << "subs.srt"
                                            << "Movie.Forced.eng.srt" << true << false << "English"
                                            << std::optional<int>() << false;
        // FOREIGN counts as forced too, and no part names a language, so the expected language is
        // empty.
        QTest::newRow("FOREIGN") << "subs.srt"
                                 << "Movie.FOREIGN.srt" << true << false << ""
                                 << std::optional<int>() << false;
        QTest::newRow("neither") << "subs.srt"
                                 << "Movie.eng.srt" << false << false << "English"
                                 << std::optional<int>() << false;
        // Its text track is default and not forced; the name does not count for an MP4.
        QTest::newRow("mp4 track keeps its own flags")
            << "video.mp4"
            << "Movie.forced.mp4" << false << true << "French" << std::optional<int>(4) << false;
        // Files MediaInfo reads no track from: our own check reads them.
        QTest::newRow("GPAC timed text, Forced and English")
            << "../formats/subs.ttxt"
            << "Movie.Forced.eng.ttxt" << true << false << "English" << std::optional<int>()
            << false;
        QTest::newRow("VobSub, Forced and German")
            << "../formats/subs_vobsub.idx"
            << "Movie.forced.de.idx" << true << false << "German" << std::optional<int>() << false;
        QTest::newRow("hearing impaired after a code")
            << "subs.srt"
            << "Movie.en.sdh.srt" << false << false << "English" << std::optional<int>() << true;
        QTest::newRow("hi after an upper-case code, not Hindi")
            << "subs.srt"
            << "Movie.ENG.hi.srt" << false << false << "English" << std::optional<int>() << true;
        QTest::newRow("Default by name, full language name")
            << "subs.srt"
            << "Movie.English.default.srt" << false << true << "English" << std::optional<int>()
            << false;
        QTest::newRow("native language name, forced") << "subs.srt"
                                                      << "Movie.Deutsch.forced.srt" << true << false
                                                      << "German" << std::optional<int>() << false;
        QTest::newRow("region does not hide the language")
            << "subs.srt"
            << "Movie.PT-br.srt" << false << false << "Portuguese" << std::optional<int>() << false;
    }

    void subtitle_files() {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(bool, forced);
        QFETCH(bool, is_default);
        QFETCH(QString, language);
        QFETCH(std::optional<int>, track_id);
        QFETCH(bool, hearing_impaired);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        // The copy takes the name under test, because the page judges a subtitle file by its name
        // as well as its content.
        QVERIFY(QFile::copy(test_media(qPrintable(source)), file));
        // Dropping the last four characters swaps the ending: Movie.forced.de.idx needs
        // Movie.forced.de.sub beside it, or the index is refused.
        if (source.endsWith(QLatin1String(".idx"))) // and its pictures beside it
            QVERIFY(QFile::copy(test_media(qPrintable(source.chopped(4) + ".sub")),
                                file.chopped(4) + ".sub"));
        MultiSubtitleTab tab;
        SubtitleTab* subtitle = page(tab, 0);
        // Each box starts at the opposite of the expected value, so a page that leaves a box alone
        // fails. For the first row, forced starts unticked, while default and hearing impaired
        // start ticked.
        subtitle->forced_checkbox->setChecked(!forced);
        subtitle->default_checkbox->setChecked(!is_default);
        subtitle->hearing_impaired_checkbox->setChecked(!hearing_impaired);
        Inspections inspections;
        ModalAnswers answers;
        subtitle->_handle_dropped_file({file});
        // The inspection can still be running when the drop returns, so the count is polled while
        // events run.
        QTRY_COMPARE(inspections.done(), 1);
        QCOMPARE(answers.unexpected(), 0);

        const std::vector<SubtitleState> states = tab.export_all_subtitle_states();
        QCOMPARE(int(states.size()), 1);
        // The state holds the path with links resolved, which can differ from the path the
        // temporary folder reports.
        QCOMPARE(states[0].input_file, QFileInfo(file).canonicalFilePath());
        QCOMPARE(states[0].forced, forced);
        QCOMPARE(states[0].default_, is_default);
        // The language is a pointer that is null when none was found; it is compared as an empty
        // name, as in the FOREIGN row.
        QCOMPARE(states[0].language ? states[0].language->name_text() : QString(), language);
        QCOMPARE(states[0].track_id, track_id);
        QCOMPARE(states[0].hearing_impaired, hearing_impaired);
        // The page is not shown here, so isVisible() would be false; this asks whether the box
        // would appear along with its page.
        QVERIFY(subtitle->hearing_impaired_checkbox->isVisibleTo(subtitle));
    }

    // A .ttxt or .idx file that our own check does not read as one is refused with the reason.
    void unreadable_own_kinds_are_refused_with_the_reason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("TTML named .ttxt")
            << "Movie.ttxt" << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"><body/></tt>")
            << "It is not a GPAC timed-text document: its root element is <tt>, not "
               "<TextStream>.";
        // Just the index is written to the folder, so the .sub file named in the reason is truly
        // absent.
        QTest::newRow("VobSub index without its pictures")
            << "Movie.idx"
            << QByteArray("# VobSub index file, v7 (do not modify this line!)\nid: en, index: "
                          "0\ntimestamp: 00:00:00:100, filepos: 000000000\n")
            << "It is not a VobSub index: its pictures, Movie.sub, are not beside it.";
    }
    void unreadable_own_kinds_are_refused_with_the_reason() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        MultiSubtitleTab tab;
        SubtitleTab* subtitle = page(tab, 0);
        QString shown;
        Inspections inspections;
        ModalAnswers answers;
        // The answer has to be queued before the drop that leads to the box, and it must close the
        // box, because a modal box holds up the code that opened it.
        answers.then([&shown](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            shown = box->windowTitle() + '|' + box->text();
            box->accept();
        });
        subtitle->_handle_dropped_file({file.fileName()});
        QTRY_COMPARE(inspections.done(), 1);
        QVERIFY(answers.all_used());
        QCOMPARE(shown, QStringLiteral("No Subtitle Track Found|The selected file does not "
                                       "contain any subtitle tracks.\n\n") +
                            reason);
        QVERIFY(!subtitle->is_tab_ready());
    }

    // A VobSub index is added whole: never a track id, even when its report names one.
    void vobsub_index_exports_no_track_id() {
        SubtitlePage subtitle;
        const QString file = QStringLiteral("/d/Movie.idx");
        // The update step is called directly, so the path is put in the entry by hand first.
        subtitle.input_entry->setPlainText(file);
        MediaInfoReport report;
        MediaInfoTrack track(QStringLiteral("Text"));
        track.add_rendering(QStringLiteral("track_id"), QStringLiteral("5"));
        track.add_rendering(QStringLiteral("language"), QStringLiteral("de"));
        report.text_tracks.push_back(track);
        // Two text tracks make an MP4 ask which one to take; the check for unexpected dialogs
        // shows that an index does not ask.
        report.text_tracks.push_back(track);
        ModalAnswers answers;
        subtitle._update_ui(report, file);
        QCOMPARE(answers.unexpected(), 0);
        const auto state = subtitle.export_state();
        QVERIFY(state);
        // The report names track 5, yet the index is exported without a track id.
        QCOMPARE(state->track_id, std::optional<int>());
        // Without a chosen track the name decides (and names no language here).
        QCOMPARE(state->language, nullptr);
    }

    // An MP4 with two text tracks asks which one; only the track's flag makes it forced.
    void mp4_with_two_text_tracks_asks_data() {
        // pick is the track id to choose in the selector; an empty value cancels it.
        QTest::addColumn<std::optional<int>>("pick");
        QTest::addColumn<bool>("forced");
        QTest::newRow("forced track") << std::optional<int>(3) << true;
        QTest::newRow("track not forced, name says forced") << std::optional<int>(4) << false;
        QTest::newRow("cancelled") << std::optional<int>() << false;
    }

    void mp4_with_two_text_tracks_asks() {
        QFETCH(std::optional<int>, pick);
        QFETCH(bool, forced);
        SubtitlePage subtitle;
        // Ticked beforehand, so the rows that expect false show that the box is cleared, even
        // though the file name says forced.
        subtitle.forced_checkbox->setChecked(true);
        // Not on disk: the selector lists the tracks of the report it was given.
        const QString file = QStringLiteral("/d/Movie.forced.mp4");
        subtitle.input_entry->setPlainText(file);
        MediaInfoReport report;
        for (const char* id : {"3", "4"}) {
            MediaInfoTrack track(QStringLiteral("Text"));
            track.add_rendering(QStringLiteral("track_id"), QLatin1String(id));
            track.add_rendering(QStringLiteral("forced"),
                                QLatin1String(id) == QLatin1String("3") ? "Yes" : "No");
            report.text_tracks.push_back(track);
        }
        ModalAnswers answers;
        answers.then([pick](QWidget* dialog) {
            auto* selector = qobject_cast<TrackSelectorDialog*>(dialog);
            QVERIFY(selector);
            QCOMPARE(selector->table()->rowCount(), 2);
            if (!pick) {
                selector->reject();
                return;
            }
            // The ids start at 3 and the rows at 0, so picking id 4 selects row 1.
            selector->table()->selectRow(*pick - 3);
            QTest::mouseClick(
                selector->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        });
        subtitle._update_ui(report, file);
        QVERIFY(answers.all_used());
        QCOMPARE(subtitle.forced_checkbox->isChecked(), forced);
        const auto state = subtitle.export_state();
        // A cancelled choice leaves nothing to export, so a state exists exactly when a track was
        // picked.
        QCOMPARE(bool(state), bool(pick));
        if (state)
            QCOMPARE(state->track_id, pick);
    }

    void no_delay_field_or_tree_is_ever_shown() {
        QWidget window;
        auto* tab = new MultiSubtitleTab(&window);
        window.show();
        tab->multi_track->tabs->setCurrentIndex(1); // the plus tab
        tab->multi_track->add_new_tab(true);
        // The first page, the one made by selecting the plus tab and the one from add_new_tab; the
        // plus tab itself is not counted.
        QCOMPARE(tab->multi_track->get_all_tab_widgets().size(), 3);
        QCOMPARE(tab->property("multi_track").value<QObject*>(), tab->multi_track);
        for (QWidget* widget : tab->multi_track->get_all_tab_widgets()) {
            auto* subtitle = qobject_cast<SubtitleTab*>(widget);
            QVERIFY(subtitle);
            // isHidden() tells whether the widget itself was hidden, while a child on a background
            // tab is merely not visible. The check therefore also works on the pages that are not
            // current.
            QVERIFY(subtitle->delay_lbl->isHidden());
            QVERIFY(subtitle->delay_spinbox->isHidden());
            QVERIFY(subtitle->media_info_tree_lbl->isHidden());
            QVERIFY(subtitle->media_info_tree->isHidden());
            QVERIFY(!subtitle->forced_checkbox->isHidden());
            QVERIFY(!subtitle->default_checkbox->isHidden());
        }
    }

    void import_from_the_video() {
        MultiSubtitleTab tab;
        // Two pages exist beforehand, one of them holding a path, so a leftover would show up in
        // the export after the import.
        page(tab, 0)->input_entry->setPlainText(QStringLiteral("/d/old.srt"));
        tab.multi_track->add_new_tab();
        Inspections inspections;
        ModalAnswers answers;
        // Id 4 is the MP4's text track; the list names the tracks to import.
        emit GSigs().video_subtitle_tracks_detected(get_media_info(test_media("video.mp4")).report,
                                                    test_media("video.mp4"), {4});
        QTRY_COMPARE(inspections.done(), 1);
        QCOMPARE(answers.unexpected(), 0);
        const std::vector<SubtitleState> states = tab.export_all_subtitle_states();
        // One state means that old.srt was replaced, not kept beside the new track.
        QCOMPARE(int(states.size()), 1);
        QCOMPARE(states[0].input_file, test_media("video.mp4"));
        QCOMPARE(states[0].track_id, std::optional<int>(4));
        // The default flag comes from the track itself, as in the MP4 row of the subtitle file
        // test.
        QVERIFY(states[0].default_);
    }
};

QTEST_MAIN(TestSubtitleTab)
#include "test_subtitle_tab.moc"
