/*
 * Checks the behaviour that file-loading pages share by driving a small probe page as a user
 * would: a drop, click or dialog choice goes in, and the widgets, the recorded loader calls and
 * the signals sent through the hub are compared. Inspecting a file outlasts the call that starts
 * it, so tests that need its outcome spin the event loop until "busy 0" is logged or the page's
 * threads are gone. The log hears only what is emitted after its connections exist, so it has to
 * be built before a file is handed over. The last-used folder and the error presenter outlive a
 * page and carry over between tests.
 */
#include "core/media/media_info.h"
#include "core/track_states.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/base_tab.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "support/file_dialog_choice.h"
#include "support/modal_answers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace quillane;

namespace {

// canonicalFilePath() resolves links and dot segments, so the result can be compared as text with
// the path a page holds. For a file that does not exist it returns an empty string, so a missing
// media file shows up as an empty path.
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

// A page that records which loaders ran, for which file, in which order.
class ProbePage : public BaseTabOf<VideoState> {
public:
    using BaseTabOf::BaseTabOf;
    // Nothing clears this list, so comparing it as a whole works only for a page that has taken a
    // single file.
    QStringList calls;
    // Filled by the delay loader, the one loader that is handed the path. An entry therefore means
    // that a report got as far as the loaders.
    QStringList applied_files;
    bool title_throws = false;

    // The path alone decides, so the page counts as ready even when inspecting the file failed.
    bool is_tab_ready() const override { return !input_entry->toPlainText().isEmpty(); }
    std::optional<VideoState> export_state() const override { return std::nullopt; }

protected:
    // The pointer leads into the report and is good only for this call. A report without general
    // tracks passes null instead of reading element 0 of an empty list.
    void _load_media_info_into_tree(const MediaInfoReport& media_info) override {
        calls << QStringLiteral("tree");
        _fill_tree_from_track(media_info.general_tracks.empty() ? nullptr
                                                                : &media_info.general_tracks[0]);
    }
    void _load_language(const MediaInfoReport&) override { calls << QStringLiteral("language"); }
    // The call is recorded before the throw, so a failing title loader still leaves its entry in
    // the list.
    void _load_title(const MediaInfoReport&) override {
        calls << QStringLiteral("title");
        if (title_throws)
            throw std::runtime_error("title loader broke");
    }
    void _load_delay(const MediaInfoReport&, const QString& file_path) override {
        calls << QStringLiteral("delay");
        applied_files << file_path;
    }
    void _load_default_flag(const MediaInfoReport&) override { calls << QStringLiteral("default"); }
    void _load_forced_flag(const MediaInfoReport&) override { calls << QStringLiteral("forced"); }
};

// Everything the page tells the main window through the hub, in order.
class HubLog : public QObject {
public:
    QStringList events;
    // The hub outlives each log. Passing this as context ends the connections with the log, so no
    // lambda writes to a destroyed list. A bool given to arg() prints as 1 or 0, hence "disabled
    // 1" and "busy 0".
    HubLog() {
        GlobalSignals& hub = GSigs();
        connect(&hub, &GlobalSignals::main_window_update_status_tip, this,
                [this](const QString& text, int timeout) {
                    events << QStringLiteral("status %1 %2").arg(text).arg(timeout);
                });
        connect(&hub, &GlobalSignals::main_window_clear_status_tip, this,
                [this] { events << QStringLiteral("clear"); });
        connect(&hub, &GlobalSignals::main_window_set_disabled, this,
                [this](bool on) { events << QStringLiteral("disabled %1").arg(on); });
        connect(&hub, &GlobalSignals::main_window_progress_bar_busy, this,
                [this](bool on) { events << QStringLiteral("busy %1").arg(on); });
        connect(&hub, &GlobalSignals::tab_loaded, this,
                [this] { events << QStringLiteral("loaded"); });
    }
    // Stays true once a cycle has ended, so waiting for a second file needs a fresh log.
    bool done() const { return events.contains(QStringLiteral("busy 0")); }
};

// The first four entries are sent while the file is being taken, the last three once inspection
// has ended. A failed inspection and a throwing loader are held to the same seven.
const QStringList BUSY_CYCLE = {QStringLiteral("status Parsing input... 0"),
                                QStringLiteral("disabled 1"),
                                QStringLiteral("busy 1"),
                                QStringLiteral("loaded"),
                                QStringLiteral("clear"),
                                QStringLiteral("disabled 0"),
                                QStringLiteral("busy 0")};

// What the drop target reports after Qt's drag manager delivered a drop on it.
void drop_on(DNDPushButton* target, const QStringList& paths) {
    // Signals are public members, so the test can emit one for the button. Callers compare the
    // page right afterwards and so rely on its handler having run when this returns.
    emit target->dropped(paths);
}

QStringList action_texts(const QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

} // namespace

class TestBaseTab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ensure_utf8_ctype(); }

    // The reset test leans on these starting values: the tooltip goes back to "Open file..." and
    // the delay to 0, within limits that reach 999999 either way.
    void controls_at_start() {
        ProbePage page;
        QCOMPARE(page.input_entry->placeholderText(), QStringLiteral("Open file..."));
        QCOMPARE(page.input_entry->toolTip(), QStringLiteral("Open file..."));
        QVERIFY(page.input_entry->isReadOnly());
        QCOMPARE(page.open_file_btn->toolTip(), QStringLiteral("Open file"));
        QCOMPARE(page.reset_tab_btn->toolTip(), QStringLiteral("Reset tab"));
        QCOMPARE(page.reset_tab_btn->text(), QString());
        QCOMPARE(page.delay_spinbox->minimum(), -999999);
        QCOMPARE(page.delay_spinbox->maximum(), 999999);
        QCOMPARE(page.title_combo->lineEdit()->placeholderText(), QStringLiteral("Enter title..."));
        QCOMPARE(page.media_info_tree->headerItem()->text(0), QStringLiteral("Property"));
        QCOMPARE(page.media_info_tree->headerItem()->text(1), QStringLiteral("Value"));
        QCOMPARE(page.lang_combo->currentText(), QString());
    }

    // The drop takes the first file; the busy state starts and ends around the loaders, which
    // run in their fixed order.
    void drop_takes_first_file_and_runs_busy_cycle() {
        ProbePage page;
        HubLog hub;
        drop_on(page.open_file_btn, {media("video.mp4"), media("audio.aac"), media("subs.srt")});

        QCOMPARE(page.input_entry->toPlainText(), media("video.mp4"));
        QCOMPARE(page.input_entry->toolTip(), media("video.mp4"));
        QCOMPARE(context().last_used_path, QFileInfo(media("video.mp4")).absolutePath());
        // Compared before the event loop runs again: the path, the folder and the first four
        // signals must already be there, while the end of the busy state must not.
        QCOMPARE(hub.events, BUSY_CYCLE.mid(0, 4));

        QTRY_VERIFY(hub.done());
        QCOMPARE(hub.events, BUSY_CYCLE);
        QCOMPARE(page.applied_files, QStringList{media("video.mp4")});
        QCOMPARE(page.calls,
                 (QStringList{"tree", "language", "title", "delay", "default", "forced"}));
        QVERIFY(page.media_info_tree->topLevelItemCount() > 0);
        // A row named "count" shows that the tree was filled from the general track and not from
        // the null pointer.
        QCOMPARE(page.media_info_tree->topLevelItem(0)->text(0), QStringLiteral("count"));
    }

    // The failure box opens while the window is disabled and still takes the click; the path
    // stays and the page is ready.
    void failed_inspection_keeps_path_and_ends_busy_state() {
        QWidget window;
        connect(&GSigs(), &GlobalSignals::main_window_set_disabled, &window, &QWidget::setDisabled);
        // The window owns the page and deletes it, which is why it is created with new. As a child
        // it is also disabled along with the window.
        auto* page = new ProbePage(BaseTab::DEFAULT_DIALOG_FILTER, {"*"}, &window);
        HubLog hub;
        QString shown;
        bool enabled = false;
        ModalAnswers answers;
        // Queued before the file is taken, because the box waits for a click while it is open. A
        // failing QVERIFY in here leaves only the lambda; the later checks of shown and enabled
        // then fail the test.
        answers.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            // Both states are read before the click, since closing the box lets the busy state end
            // and the window become enabled again.
            enabled = box->isEnabled() && !window.isEnabled();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        const QString missing = QDir::temp().filePath(QStringLiteral("quillane-missing.mp4"));
        page->_handle_dropped_file({missing});

        QTRY_VERIFY(hub.done());
        QVERIFY(answers.all_used());
        QCOMPARE(answers.left_open(), 0);
        QVERIFY(enabled);
        QVERIFY(shown.startsWith(QStringLiteral("MediaInfo Error|Media info retrieval failed: "
                                                "Error: Please check logs for more details (")));
        QCOMPARE(hub.events, BUSY_CYCLE);
        QVERIFY(window.isEnabled());
        QCOMPARE(page->input_entry->toPlainText(), missing);
        QVERIFY(page->is_tab_ready());
        QVERIFY(page->applied_files.isEmpty());
    }

    // A second file taken before the first report arrived: only the second is applied.
    void stale_report_is_dropped() {
        ProbePage page;
        HubLog hub;
        page._handle_dropped_file({media("video.mp4")});
        page._handle_dropped_file({media("audio.aac")});
        // Waits for the page's threads and not for hub.done(): the first file's worker must have
        // finished too, or its late report could still arrive after the checks.
        QTRY_VERIFY(page.findChildren<QThread*>().isEmpty());
        QCOMPARE(page.applied_files, QStringList{media("audio.aac")});
        QCOMPARE(page.input_entry->toPlainText(), media("audio.aac"));
        // A second "disabled 0" would mean that the dropped report had also ended a busy state,
        // possibly while the newer file was still being read.
        QCOMPARE(hub.events.count(QStringLiteral("disabled 0")), 1);
        QCOMPARE(hub.events.last(), QStringLiteral("busy 0"));
    }

    // The dialog starts in the last-used folder with the page's filter; cancelling changes
    // nothing, choosing takes the file.
    void open_file_dialog_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("cancel") << false;
        QTest::newRow("choose") << true;
    }

    void open_file_dialog() {
        QFETCH(bool, choose);
        const QString folder = QFileInfo(media("video.mp4")).absolutePath();
        // The folder is shared by the whole process and earlier tests change it, so it is set here
        // for each row.
        context().last_used_path = folder;
        ProbePage page(QStringLiteral("Video Files (*.mp4)"), {QStringLiteral(".mp4")});
        HubLog hub;
        QString seen;
        ModalAnswers answers;
        // The answer has to be waiting before the click, as the click returns only after the
        // dialog has closed.
        answers.then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            seen = files->windowTitle() + QLatin1Char('|') + files->directory().absolutePath() +
                   QLatin1Char('|') + files->nameFilters().join(QLatin1Char(';'));
            if (choose) {
                choose_file_in(files, media("video.mp4"));
            } else {
                files->reject();
            }
        });
        QTest::mouseClick(page.open_file_btn, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(seen, "Select Media File|" + folder + "|Video Files (*.mp4)");
        // Cancelling starts no inspection, so "busy 0" would never come and waiting for it would
        // run into the timeout; this row ends here.
        if (!choose) {
            QCOMPARE(page.input_entry->toPlainText(), QString());
            QVERIFY(hub.events.isEmpty());
            QCOMPARE(context().last_used_path, folder);
            return;
        }
        QCOMPARE(page.input_entry->toPlainText(), media("video.mp4"));
        QTRY_VERIFY(hub.done());
        QCOMPARE(page.applied_files, QStringList{media("video.mp4")});
    }

    void reset_lapses_after_timeout() {
        ProbePage page;
        // Text set directly starts no inspection, so the path needs no real file and no busy state
        // gets in the way.
        page.input_entry->setPlainText(QStringLiteral("/x/movie.avi"));
        page.delay_spinbox->setValue(12);
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        QCOMPARE(page.reset_tab_btn->text(), QStringLiteral("Confirm?"));
        // Passes as soon as the text is empty again and allows up to 4000 ms for that. The path
        // and the delay of 12 must survive the lapse.
        QTRY_COMPARE_WITH_TIMEOUT(page.reset_tab_btn->text(), QString(), 4000);
        QCOMPARE(page.input_entry->toPlainText(), QStringLiteral("/x/movie.avi"));
        QCOMPARE(page.delay_spinbox->value(), 12);
        // The request lapsed: the next click asks again instead of resetting.
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        QCOMPARE(page.input_entry->toPlainText(), QStringLiteral("/x/movie.avi"));
    }

    void reset_on_second_click_keeps_flags() {
        ProbePage page;
        page.input_entry->setPlainText(QStringLiteral("/x/movie.avi"));
        // The tooltip starts as "Open file...", so without another value here its check after the
        // reset would pass even if nothing had been reset.
        page.input_entry->setToolTip(QStringLiteral("/x/movie.avi"));
        page.lang_combo->setCurrentIndex(1);
        page.title_combo->setEditText(QStringLiteral("Main"));
        page.delay_spinbox->setValue(-40);
        page.default_checkbox->setChecked(true);
        page.media_info_tree->addTopLevelItem(new QTreeWidgetItem({"a", "b"}));

        // The two clicks follow each other without a wait, so the second lands while "Confirm?" is
        // still pending and carries out the reset.
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        QCOMPARE(page.reset_tab_btn->text(), QString());
        QCOMPARE(page.input_entry->toPlainText(), QString());
        QCOMPARE(page.input_entry->toolTip(), QStringLiteral("Open file..."));
        QCOMPARE(page.lang_combo->currentIndex(), 0);
        QCOMPARE(page.delay_spinbox->value(), 0);
        QCOMPARE(page.media_info_tree->topLevelItemCount(), 0);
        QVERIFY(page.default_checkbox->isChecked());
    }

    void taking_a_file_withdraws_pending_reset() {
        ProbePage page;
        HubLog hub;
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        drop_on(page.open_file_btn, {media("audio.aac")});
        QCOMPARE(page.reset_tab_btn->text(), QString());
        QTRY_VERIFY(hub.done());
        // With the request withdrawn, this counts as a first click and merely asks. Had it still
        // been pending, the click would have emptied the path.
        QTest::mouseClick(page.reset_tab_btn, Qt::LeftButton);
        QCOMPARE(page.input_entry->toPlainText(), media("audio.aac"));
    }

    void delay_box_ignores_the_wheel() {
        ProbePage page;
        page.delay_spinbox->setValue(5);
        // An angle delta of 120 is one wheel notch upwards, which would turn 5 into 6 in an
        // ordinary spin box. sendEvent() delivers it at once, so no wait is needed.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page.delay_spinbox, &wheel);
        QCOMPARE(page.delay_spinbox->value(), 5);
    }

    // The text is trimmed and then compared with the presets by exact case: " Main  " becomes
    // "Main" and offers removal, while "main" counts as new. Blank text leaves the last entry
    // alone, without a separator.
    void title_menu_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList presets{QStringLiteral("Commentary"), QStringLiteral("Main")};
        QTest::newRow("blank") << "   " << QStringList{"Manage Presets..."};
        QTest::newRow("new title, trimmed")
            << "  Stereo " << QStringList{"Save \"Stereo\" to Presets", "|", "Manage Presets..."};
        QTest::newRow("preset, trimmed")
            << " Main  " << QStringList{"Remove \"Main\" from Presets", "|", "Manage Presets..."};
        QTest::newRow("case differs")
            << "main" << QStringList{"Save \"main\" to Presets", "|", "Manage Presets..."};
    }

    void title_menu() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        ProbePage page;
        page.title_combo->setEditText(text);
        QStringList removed, added;
        // The menu is declared after the page and so destroyed before it; a QObject deleted early
        // leaves its parent's child list, so it is not deleted twice.
        std::unique_ptr<QMenu> menu(BaseTab::build_title_context_menu(
            page.title_combo, {QStringLiteral("Commentary"), QStringLiteral("Main")},
            [&](const QString& t) { removed << t; }, [&](const QString& t) { added << t; }, &page));
        QCOMPARE(action_texts(*menu), expected);

        QSignalSpy settings(&GSigs(), &GlobalSignals::switch_to_settings);
        // For blank text the first and the last action are the same one, so the two triggers give
        // two settings requests. Otherwise the first calls one of the callbacks and only the last
        // asks for settings.
        menu->actions().first()->trigger();
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            QCOMPARE(settings.count(), 1);
        else
            QCOMPARE(removed + added, QStringList{trimmed});
        menu->actions().last()->trigger();
        QCOMPARE(settings.count(), trimmed.isEmpty() ? 2 : 1);
    }

    // A loader that throws: the error is reported, and the window still comes out of its busy
    // state, so the user can go on.
    void busy_state_ends_when_a_handler_throws() {
        QStringList reports;
        set_error_presenter([&](const QString& title, const QString& report, QWidget*) {
            // Section 1 is the second line of the report, which holds the exception's own text.
            reports << title + ": " + report.section('\n', 1, 1);
        });
        ProbePage page;
        page.title_throws = true;
        HubLog hub;
        drop_on(page.open_file_btn, {media("video.mp4")});
        QTRY_VERIFY(hub.done());
        // The presenter holds a reference to the local reports list, so it is taken out before
        // that list goes away.
        set_error_presenter({});
        QCOMPARE(hub.events, BUSY_CYCLE);
        QCOMPARE(reports, QStringList{"Unhandled Exception: title loader broke"});
    }
};

int main(int argc, char* argv[]) {
    // The application's own, which reports what escapes an event handler.
    QuillaneApplication app(argc, argv);
    // QTEST_MAIN would create a plain QApplication, and the test with the throwing loader depends
    // on the reports of the one created here.
    TestBaseTab test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_base_tab.moc"
