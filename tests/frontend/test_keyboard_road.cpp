// The road without a mouse: only key events, from empty pages to a finished job with the MP4Box
// stand-in; the Tab order of the pages; the queue row's menu by keyboard.
#include "core/config.h"
#include "core/queue/queue_manager.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "support/fake_scenario.h"
#include "support/modal_answers.h"
#include "support/page_media.h"
#include "support/queued_job.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quillane;

namespace {
// Types the path into the file dialog's name field, which has the focus, and presses Enter once
// the dialog has found the file (it reads the folder on a thread of its own).
ModalAnswers::Answer type_path(const QString& path,
                               QDialogButtonBox::StandardButton accept = QDialogButtonBox::Open) {
    return [path, accept](QWidget* dialog) {
        QVERIFY(qobject_cast<QFileDialog*>(dialog));
        // Active, as a dialog in front of the user is: the field then has the focus, and the
        // dialog follows the typed text only while it has.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QWidget* field = dialog->focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(field));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, path);
        QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(accept);
        QTRY_VERIFY(open->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
    };
}

// The accessible name of the widget with the keyboard focus.
QString focused_name() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(nothing)");
    return QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
}

// What Tab reaches from the focused control, by accessible name, until it leaves `page` (or
// stays in a control that takes Tab itself).
QStringList tab_through(QWidget* window, QWidget* page, int limit = 30) {
    QStringList names{focused_name()};
    for (int i = 0; i < limit; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : window, Qt::Key_Tab);
        if (!page->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == before)
            break;
        names << focused_name();
    }
    return names;
}

QMenu* open_menu(QWidget* page) {
    for (QMenu* menu : page->findChildren<QMenu*>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// Moves through the open menu with the arrow keys to the entry and presses Enter.
void choose_in_menu(QMenu* menu, const QString& entry) {
    for (int i = 0; i < menu->actions().size() &&
                    (!menu->activeAction() || menu->activeAction()->text() != entry);
         ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), entry);
    QTest::keyClick(menu, Qt::Key_Return);
}
} // namespace

class TestKeyboardRoad : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

private slots:
    void initTestCase() {
        ensure_utf8_ctype();
        // The offscreen platform's notes (it grabs no keyboard for a menu) are no failures.
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(report));
        });
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
        use_fake_scenario(_tmp.path(),
                          transcript_line(QStringLiteral("full_example.txt")) + "write_output=1\n");
    }

    void pages_tab_in_reading_order_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        const QStringList input_row{"Input file", "Open file", "Reset tab"};
        QTest::newRow("Video") << tab_index(Tabs::Video)
                               << input_row + QStringList{"Add Folder...", "Language", "Title",
                                                          "Delay (ms)", "MediaInfo"};
        QTest::newRow("Audio") << tab_index(Tabs::Audio)
                               << QStringList{"Track 1"} + input_row +
                                      QStringList{"Language", "Title", "Delay (ms)", "Default",
                                                  "MediaInfo"};
        QTest::newRow("Chapters") << tab_index(Tabs::Chapters) << input_row + QStringList{"Editor"};
        // A combo box without text entry reads as its item here; its label names it through
        // the label relation, which screen readers follow.
        QTest::newRow("Tags")
            << tab_index(Tabs::Tags)
            << QStringList{
                   "None (home video)", "Title",       "Show",  "Season",  "Episode",
                   "Episode ID",        "Date",        "Genre", "Network", "Short description",
                   "Long description",  "Choose cover"};
        QTest::newRow("Output") << tab_index(Tabs::Output)
                                << QStringList{"Output file",
                                               "Browse for output file",
                                               "Reset Tabs on Add",
                                               "Clear Completed",
                                               "Add to Queue",
                                               "Start Queue",
                                               "Queue"};
    }
    void pages_tab_in_reading_order() {
        QFETCH(int, page);
        QFETCH(QStringList, order);
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The page's shortcut shows it and puts the focus on its first control.
        QTest::keyClick(&window, Qt::Key(Qt::Key_1 + page), Qt::ControlModifier);
        QCOMPARE(window.stacked_widget->currentIndex(), page);
        const QStringList reached = tab_through(&window, window.stacked_widget->currentWidget());
        QVERIFY2(reached == order, qPrintable(reached.join(QStringLiteral(" | "))));
    }

    void chapter_editor_lets_the_focus_go_with_ctrl_tab() {
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
        auto* page = qobject_cast<ChapterTab*>(window.tabs.at(Tabs::Chapters));
        page->chapter_editor->setFocus();
        // Tab indents the chapter text; Ctrl+Tab goes on, Ctrl+Shift+Tab goes back.
        QTest::keyClick(page->chapter_editor, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->chapter_editor);
        QTest::keyClick(page->chapter_editor, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(QApplication::focusWidget() != page->chapter_editor);
        page->chapter_editor->setFocus();
        QTest::keyClick(page->chapter_editor, Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), page->reset_tab_btn);
    }

    void page_up_and_down_walk_the_pages() {
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier); // already the first
        QCOMPARE(window.stacked_widget->currentIndex(), 0);
        for (int page = 1; page < int(ALL_TABS.size()); ++page) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
            QCOMPARE(window.stacked_widget->currentIndex(), page);
            QVERIFY(window.nav->tab_button_group->button(page)->isChecked());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window.stacked_widget->currentIndex(), int(ALL_TABS.size()) - 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window.stacked_widget->currentIndex(), tab_index(Tabs::Output));
    }

    void keys_alone_take_a_video_to_a_finished_job() {
        // The copy's proposed output lands beside it, in the test's own folder.
        const QString video = _tmp.filePath("movie.avi");
        QVERIFY(QFile::copy(test_media("video.avi"), video));
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Inspections inspections;

        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        ModalAnswers answers;
        answers.then(type_path(video));
        // The AVI offers its audio track: Enter takes it.
        answers.then([](QWidget* dialog) {
            QVERIFY(qobject_cast<TrackImportDialog*>(dialog));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(answers.all_used());
        // The video and its audio track.
        QTRY_COMPARE_WITH_TIMEOUT(inspections.done(), 2, 15000);
        QTRY_VERIFY(window.isEnabled());
        auto* video_page = qobject_cast<VideoTab*>(window.tabs.at(Tabs::Video));
        QCOMPARE(video_page->input_entry->toPlainText(), video);

        // The window manager makes the window active again; the focus is back where it was.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), video_page->input_entry);
        // To the title: open, reset, Add Folder..., language, title.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), video_page->title_entry);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Feature"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_6, Qt::ControlModifier);
        auto* output = qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output));
        QCOMPARE(output->output_field->toPlainText(), _tmp.filePath("movie_new.mp4"));
        // Another output file, typed into the page's own file dialog.
        const QString output_path = _tmp.filePath("by keyboard.mp4");
        answers.then(type_path(output_path, QDialogButtonBox::Save));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(answers.all_used());
        QCOMPARE(output->output_field->toPlainText(), output_path);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        const std::vector<MuxJob> jobs = QueueManager::instance().get_all_jobs();
        QCOMPARE(jobs.size(), size_t(1));
        QCOMPARE(jobs.front().video->title, QStringLiteral("Feature"));
        QCOMPARE(jobs.front().audio_tracks.size(), size_t(1));

        // Output file, browse, Reset Tabs on Add, Clear Completed, Add to Queue, Start Queue.
        QCOMPARE(QApplication::focusWidget(), output->output_field);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), output->start_button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        const QUuid id = jobs.front().job_id;
        QTRY_COMPARE_WITH_TIMEOUT(QueueManager::instance().get_job(id)->status,
                                  JobStatus::COMPLETED, 20000);
        QVERIFY(QFile::exists(output_path));
        QTRY_COMPARE(output->start_button->text(), QStringLiteral("Start Queue"));
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(window.close());
    }

    void queue_row_menu_by_keyboard() {
        QueueManager queue;
        const QUuid queued = queue.add_job(job_writing(_tmp.filePath("a.mp4")));
        const QUuid failed = queue.add_job(job_writing(_tmp.filePath("b.mp4")));
        queue.update_job_status(failed, JobStatus::FAILED, QStringLiteral("exit code 1"));
        OutputTab page(nullptr, queue);
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTableView* table = page.queue_table;
        table->setFocus();
        const auto go_to = [&](int row, int column) {
            table->setCurrentIndex(page.queue_model->index(row, column));
        };

        // Enter on a cell without a button opens the row's menu; Escape closes it.
        go_to(0, JobTableModel::OUTPUT_FILE);
        QTest::keyClick(table, Qt::Key_Return);
        QMenu* menu = open_menu(&page);
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!open_menu(&page));

        // The menu key on the failed row: View Details shows its error.
        go_to(1, JobTableModel::STATUS);
        QString details_title;
        ModalAnswers answers;
        answers.then([&details_title](QWidget* dialog) {
            details_title = dialog->windowTitle();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::keyClick(table, Qt::Key_Menu);
        QVERIFY(menu = open_menu(&page));
        choose_in_menu(menu, QStringLiteral("View Details"));
        QTRY_COMPARE(details_title, QStringLiteral("Job Error Details - b.mp4"));

        // Shift+F10 on the queued row: Cancel asks once, and Enter on its Yes cancels.
        go_to(0, JobTableModel::PROGRESS);
        QString question;
        answers.then([&question](QWidget* dialog) {
            question = qobject_cast<QMessageBox*>(dialog)->text();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QTRY_VERIFY(!open_menu(&page));
        QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(menu = open_menu(&page));
        choose_in_menu(menu, QStringLiteral("Cancel"));
        QTRY_COMPARE(queue.get_job(queued)->status, JobStatus::CANCELLED);
        QCOMPARE(question, QStringLiteral("Cancel the job a.mp4?"));
        QCOMPARE(answers.unexpected(), 0);
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestKeyboardRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keyboard_road.moc"
