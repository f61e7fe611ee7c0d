/*
 * Drives the audio page and its multi-track container with sample media and made-up reports, then
 * reads the outcome from the exported state and the widgets. A dropped file is inspected while the
 * event loop runs, so tests wait for the Inspections count before they look at the page. Dialogs
 * that open meanwhile are met by answers queued in ModalAnswers; both helpers are therefore
 * created before the drop. Pages also react to the shared GSigs() signals and to preset titles
 * kept in Conf(), which outlive a single test.
 */
#include "core/config.h"
#include "core/media/media_info.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/track_selector_dialog.h"
#include "support/modal_answers.h"
#include "support/page_media.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace quillane;

namespace {

// Reaches the loaders with reports made up for the case at hand.
class AudioPage : public AudioTab {
public:
    using AudioTab::_update_ui;
    using AudioTab::AudioTab;
};

// Accepts the selector with the row of the given track ID, or cancels it.
ModalAnswers::Answer pick_track(std::optional<int> id, QStringList* seen_ids) {
    // The lambda copies the ID and the list pointer, so the caller's list must still exist when
    // the dialog opens. A failed QVERIFY in here leaves just the lambda, not the test that queued
    // it.
    return [=](QWidget* dialog) {
        auto* selector = qobject_cast<TrackSelectorDialog*>(dialog);
        QVERIFY(selector);
        auto* buttons = selector->findChild<QDialogButtonBox*>();
        // Every row is recorded, also when the dialog is going to be cancelled, so the caller can
        // check which tracks were offered and in what order.
        for (int row = 0; row < selector->table()->rowCount(); ++row) {
            const QString row_id = selector->table()->item(row, 0)->text();
            seen_ids->append(row_id);
            if (id && row_id == QString::number(*id))
                selector->table()->selectRow(row);
        }
        QTest::mouseClick(buttons->button(id ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    };
}

} // namespace

class TestAudioTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ensure_utf8_ctype(); }

    void page_shape() {
        AudioTab page;
        // The page is not shown here, so isVisible() would be false for all its widgets.
        // isHidden() tells which ones were hidden explicitly.
        QVERIFY(page.forced_checkbox->isHidden());
        QVERIFY(!page.default_checkbox->isHidden());
        QVERIFY(!page.delay_spinbox->isHidden());
        QCOMPARE(page.title_combo->toolTip(), QStringLiteral("Right-click for more options"));
        // Entry 0 is the empty title. The preset test relies on this when it looks for a saved
        // title at an index above 0.
        QCOMPARE(page.title_combo->itemText(0), QString());
        QVERIFY(!page.export_state());

        // The main window's Reset reaches the container through this property.
        MultiAudioTab tab;
        QCOMPARE(tab.property("multi_track").value<QObject*>(), tab.multi_track);
        QCOMPARE(tab.multi_track->tabs->tabText(0), QStringLiteral("Track 1"));
    }

    // Single-stream files: the delay comes from the name; the one track is track 1.
    void delay_from_the_file_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("delay");
        // The number may be set off by blanks or underscores, the case of the words does not
        // matter, and a minus sign is kept: "DELAY 250ms" gives 250 and "delay_-40MS" gives -40.
        QTest::newRow("blanks") << "Commentary DELAY 250ms.aac" << 250;
        QTest::newRow("negative, lower case") << "x_delay_-40MS.aac" << -40;
        // A fraction counts as no delay at all: 12.5 is neither cut to 12 nor read as 5.
        QTest::newRow("fraction") << "x_DELAY_12.5ms.aac" << 0;
        QTest::newRow("none") << "audio.aac" << 0;
    }

    void delay_from_the_file_name() {
        QFETCH(QString, name);
        QFETCH(int, delay);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        // The same audio is copied under each name, so the name alone can make the delay differ.
        QVERIFY(QFile::copy(test_media("audio.aac"), file));
        AudioTab page;
        // A leftover value that the drop has to overwrite. Without it the two rows that expect 0
        // would also pass if the page ignored the delay.
        page.delay_spinbox->setValue(999);
        Inspections inspections;
        ModalAnswers answers;
        page._handle_dropped_file({file});
        QTRY_COMPARE(inspections.done(), 1);
        // A file with one audio track must be taken without asking, so no dialog may have opened.
        QCOMPARE(answers.unexpected(), 0);
        const auto state = page.export_state();
        QVERIFY(state);
        QCOMPARE(state->delay_ms, delay);
        QCOMPARE(state->track_id, std::optional<int>(1));
        QVERIFY(page.media_info_tree->topLevelItemCount() > 0);
    }

    // Containers with two audio tracks ask which one; the page then stands for that track.
    void multi_track_containers_ask_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<std::optional<int>>("pick");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("is_default");
        QTest::newRow("video.mp4 track 3") << test_media("video.mp4") << QStringList{"2", "3"}
                                           << std::optional<int>(3) << "Japanese"
                                           << "Commentary" << -21 << false;
        QTest::newRow("video.mp4 track 2") << test_media("video.mp4") << QStringList{"2", "3"}
                                           << std::optional<int>(2) << "English"
                                           << "Stereo" << -21 << true;
        QTest::newRow("audio.m4a track 2")
            << test_media("audio.m4a") << QStringList{"1", "2"} << std::optional<int>(2) << "German"
            << "" << -21 << false;
        // An empty pick cancels the selector. The values after it are placeholders: the test
        // returns before it compares language, title and delay.
        QTest::newRow("audio.m4a cancelled")
            << test_media("audio.m4a") << QStringList{"1", "2"} << std::optional<int>() << ""
            << "" << 0 << false;
    }

    void multi_track_containers_ask() {
        QFETCH(QString, file);
        QFETCH(QStringList, ids);
        QFETCH(std::optional<int>, pick);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(int, delay);
        QFETCH(bool, is_default);
        QWidget window;
        // Plays the main window's part for the signal that disables it. The later isEnabled()
        // check shows that the page does not leave it disabled, also when the selector was
        // cancelled.
        connect(&GSigs(), &GlobalSignals::main_window_set_disabled, &window, &QWidget::setDisabled);
        auto* page = new AudioTab(&window);
        // Ticked beforehand, so an expected false must come from loading the track or from the
        // cancel, not from the initial state.
        page->default_checkbox->setChecked(true);
        Inspections inspections;
        ModalAnswers answers;
        QStringList seen_ids;
        answers.then(pick_track(pick, &seen_ids));
        page->_handle_dropped_file({file});
        QTRY_COMPARE(inspections.done(), 1);
        QVERIFY(answers.all_used());
        QCOMPARE(seen_ids, ids);
        QVERIFY(window.isEnabled());

        const auto state = page->export_state();
        // Cancelling leaves the page as if no file had been given: no state to export, no path, an
        // empty info tree and the default box cleared.
        if (!pick) {
            QVERIFY(!state);
            QCOMPARE(page->input_entry->toPlainText(), QString());
            QCOMPARE(page->media_info_tree->topLevelItemCount(), 0);
            QVERIFY(!page->default_checkbox->isChecked());
            return;
        }
        QVERIFY(state);
        QCOMPARE(state->input_file, file);
        QCOMPARE(state->track_id, pick);
        QCOMPARE(state->language ? state->language->name_text() : QString(), language);
        QCOMPARE(state->title, title);
        QCOMPARE(state->delay_ms, delay);
        QCOMPARE(state->default_, is_default);
        // Column 0 of the tree holds the field name and column 1 its value. Exactly one track_id
        // row means that the tree shows the picked track and not both.
        const auto id_row =
            page->media_info_tree->findItems(QStringLiteral("track_id"), Qt::MatchExactly);
        QCOMPARE(id_row.size(), 1);
        QCOMPARE(id_row.first()->text(1), QString::number(*pick));
    }

    // Taking a file forgets the track chosen for the one before.
    void a_second_drop_asks_again() {
        AudioTab page;
        Inspections inspections;
        ModalAnswers answers;
        QStringList seen_ids;
        // Answers are used in the order they are queued: track 3 for the first drop, track 2 for
        // the second. If the page kept its first choice, the second answer would be left over and
        // all_used() would fail.
        answers.then(pick_track(3, &seen_ids));
        answers.then(pick_track(2, &seen_ids));
        page._handle_dropped_file({test_media("video.mp4")});
        // The first inspection has to finish before the second drop, so that each answer meets its
        // own dialog.
        QTRY_COMPARE(inspections.done(), 1);
        page._handle_dropped_file({test_media("video.mp4")});
        QTRY_COMPARE(inspections.done(), 2);
        QVERIFY(answers.all_used());
        QCOMPARE(page.export_state()->track_id, std::optional<int>(2));
    }

    void file_without_audio_is_refused() {
        QTemporaryDir dir;
        // The name carries a delay on purpose. A refused file must not leave 300 in the delay box,
        // which is checked at the end.
        const QString file = dir.filePath(QStringLiteral("Talk DELAY 300ms.mp4"));
        QVERIFY(QFile::copy(test_media("video.h264"), file));
        AudioTab page;
        page.default_checkbox->setChecked(true);
        Inspections inspections;
        ModalAnswers answers;
        QString shown;
        answers.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // Title and text are joined and compared outside the handler, where a mismatch ends
            // the test itself. The text also stays empty if no box opened, which fails the
            // comparison.
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        });
        page._handle_dropped_file({file});
        QTRY_COMPARE(inspections.done(), 1);
        QCOMPARE(shown, QStringLiteral("No Audio Track Found|"
                                       "The selected file does not contain any audio tracks."));
        QVERIFY(!page.is_tab_ready());
        QVERIFY(!page.default_checkbox->isChecked());
        QCOMPARE(page.delay_spinbox->value(), 0);
    }

    // The track's language decides alone, also when it names no language.
    void language_data() {
        QTest::addColumn<QString>("track_language");
        QTest::addColumn<QString>("expected");
        // The file name in the test says "eng" in all three rows. "de" wins over it, "qq-unknown"
        // gives an empty choice instead of falling back to English, and just the row without a
        // track language takes English from the name.
        QTest::newRow("track language") << "de"
                                        << "German";
        QTest::newRow("unknown track language") << "qq-unknown"
                                                << "";
        QTest::newRow("none: file name") << ""
                                         << "English";
    }

    void language() {
        QFETCH(QString, track_language);
        QFETCH(QString, expected);
        AudioPage page;
        // The path need not exist: the report is handed straight to _update_ui(), so no file is
        // read.
        const QString file = QStringLiteral("/d/Movie.eng.aac");
        page.input_entry->setPlainText(file);
        // Some other language is chosen first, so the empty result expected for the unknown one
        // must come from a reset.
        page.lang_combo->setCurrentIndex(3);
        MediaInfoReport report;
        MediaInfoTrack track(QStringLiteral("Audio"));
        track.add_rendering(QStringLiteral("track_id"), QStringLiteral("1"));
        // The field is left out, not added empty, since a track without any language is the case
        // in which the file name counts.
        if (!track_language.isEmpty())
            track.add_rendering(QStringLiteral("language"), track_language);
        report.audio_tracks.push_back(track);
        page._update_ui(report, file);
        QCOMPARE(page.lang_combo->currentText(), expected);
        QCOMPARE(page.selected_track_id, std::optional<int>(1));
    }

    // Tracks 3 and 2, in that order: two pages in report order, the earlier files gone.
    void import_from_the_video() {
        QWidget window;
        auto* tab = new MultiAudioTab(&window);
        // The container starts with one page, so these calls make three. The import has to bring
        // them down to two, and the old path put on each page would show up in the states if one
        // survived.
        tab->multi_track->add_new_tab();
        tab->multi_track->add_new_tab();
        for (QWidget* page : tab->multi_track->get_all_tab_widgets())
            qobject_cast<AudioTab*>(page)->input_entry->setPlainText(QStringLiteral("/d/a.ac3"));
        const MediaInfoReport report = get_media_info(test_media("video.mp4")).report;
        Inspections inspections;
        ModalAnswers answers;

        // The container listens to the shared signal itself, so emitting it is enough. The IDs are
        // given as 3, 2 to show that the request's order does not matter: track 2 ends up on the
        // first page.
        emit GSigs().video_audio_tracks_detected(report, test_media("video.mp4"), {3, 2});

        // One inspection per imported track. No selector may open during them, because the track
        // IDs are already known.
        QTRY_COMPARE(inspections.done(), 2);
        QCOMPARE(answers.unexpected(), 0);
        const QList<QWidget*> pages = tab->multi_track->get_all_tab_widgets();
        QCOMPARE(pages.size(), 2);
        const std::vector<AudioState> states = tab->export_all_audio_states();
        QCOMPARE(int(states.size()), 2);
        QCOMPARE(states[0].track_id, std::optional<int>(2));
        QCOMPARE(states[0].title, QStringLiteral("Stereo"));
        QVERIFY(states[0].default_);
        QCOMPARE(states[1].track_id, std::optional<int>(3));
        QCOMPARE(states[1].title, QStringLiteral("Commentary"));
        QVERIFY(!states[1].default_);
        for (const AudioState& state : states)
            QCOMPARE(state.input_file, test_media("video.mp4"));
    }

    void import_of_unknown_ids_changes_nothing() {
        MultiAudioTab tab;
        tab.multi_track->add_new_tab();
        // Neither 4 nor 9 is an audio track of this file, whose IDs are 2 and 3. With nothing to
        // import, the two existing pages must stay instead of being cleared first.
        emit GSigs().video_audio_tracks_detected(get_media_info(test_media("video.mp4")).report,
                                                 test_media("video.mp4"), {4, 9});
        QCOMPARE(tab.multi_track->get_all_tab_widgets().size(), 2);
    }

    // A right-click on the title, also on its text, opens the preset menu, not the editor's own.
    void title_menu_opens_on_the_text_too() {
        AudioTab page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The blanks around the title are deliberate: the menu entry is expected to quote it
        // trimmed.
        page.title_combo->setEditText(QStringLiteral(" Quillane Menu Title "));
        QStringList shown;
        // The menu holds up sendEvent() until it is closed, so its entries are read from a timer
        // that keeps firing meanwhile. Closing it there lets the test go on.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // A separator is an action with empty text, which is the "" between the two
                // expected entries.
                for (QAction* action : menu->actions())
                    shown << action->text();
                menu->close();
            }
        });
        poll.start(5);
        // The event is sent to the line edit inside the combo box, which has a standard context
        // menu of its own; sending it to the combo box would not cover a click on the text.
        QLineEdit* text = page.title_combo->lineEdit();
        QContextMenuEvent click(QContextMenuEvent::Mouse, {5, 5}, text->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(text, &click);
        QCOMPARE(shown,
                 QStringList({"Save \"Quillane Menu Title\" to Presets", "", "Manage Presets..."}));
    }

    // A preset saved on one page is offered on every page; the titles in use stay.
    void preset_titles_reach_every_page() {
        // Kept for the last check: adding and then removing the title must leave the shared
        // settings with the same titles in the same order.
        const QStringList saved = Conf().audio_preset_titles();
        MultiAudioTab tab;
        tab.multi_track->add_new_tab();
        auto* first = qobject_cast<AudioTab*>(tab.multi_track->get_all_tab_widgets()[0]);
        auto* second = qobject_cast<AudioTab*>(tab.multi_track->get_all_tab_widgets()[1]);
        const QString title = QStringLiteral("Quillane Test Preset");
        first->title_combo->setEditText(title);
        second->title_combo->setEditText(QStringLiteral("Director"));

        first->_add_title_to_presets(title);

        QVERIFY(Conf().audio_preset_titles().contains(title));
        // findText() gives -1 for a missing title and 0 would be the empty entry, so a real preset
        // has an index above 0.
        for (AudioTab* page : {first, second})
            QVERIFY(page->title_combo->findText(title) > 0);
        QCOMPARE(first->title_combo->currentText(), title);
        QCOMPARE(second->title_combo->currentText(), QStringLiteral("Director"));

        // Removed through the other page, while the first still has the title in its edit field.
        // It disappears from the first page's list, but the text in use there stays.
        second->_remove_title_from_presets(title);
        QCOMPARE(first->title_combo->findText(title), -1);
        QCOMPARE(first->title_combo->currentText(), title);
        QCOMPARE(Conf().audio_preset_titles(), saved);
    }
};

QTEST_MAIN(TestAudioTab)
#include "test_audio_tab.moc"
