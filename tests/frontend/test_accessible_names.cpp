// What assistive technology reads, through Qt's own accessibility interfaces: every control on
// every page and dialog has a name, the navigation is a list of pages with the shown one
// selected, and the queue table's cells tell each job's status, progress and buttons.
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/utils/mp4box_locator.h"
#include "frontend_desktop/widgets/batch_dialog.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/widgets/scrollable_error_dialog.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "frontend_desktop/widgets/track_selector_dialog.h"
#include "support/modal_answers.h"
#include "support/page_media.h"
#include "support/queued_job.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace quillane;

namespace {
// What a keyboard or screen-reader user operates; cells are their table's items.
bool is_control(QAccessible::Role role) {
    // Roles that are not listed, such as labels, groups, table cells and the page tab list, fall
    // to default: they may lack a name without failing a test. A new kind of control is checked
    // once its role is added here.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Depth-first walk that adds to the caller's list and counter. The node itself is not judged, just
// what lies below it, so the root window or dialog is not counted as a control.
void collect_unnamed(QAccessibleInterface* node, QStringList& unnamed, int& controls) {
    for (int i = 0; i < node->childCount(); ++i) {
        // A child without an interface, or an invisible one, is skipped with everything under it.
        // Controls on pages that are not shown therefore do not count, and a caller has to show a
        // page before checking it.
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (is_control(child->role())) {
            ++controls;
            if (child->text(QAccessible::Name).trimmed().isEmpty()) {
                const QObject* object = child->object();
                // An accessible without a QObject behind it, such as an item drawn by a view, has
                // no class name to report and is listed as "item". The role number tells such
                // entries apart.
                unnamed << QStringLiteral("%1 (role %2)")
                               .arg(object ? QString::fromLatin1(object->metaObject()->className())
                                           : QStringLiteral("item"))
                               .arg(int(child->role()));
            }
        }
        // Tables, trees and lists are counted and need a name themselves, but the walk stops at
        // them, so their rows and cells are not asked for one.
        if (child->role() != QAccessible::Table && child->role() != QAccessible::Tree &&
            child->role() != QAccessible::List)
            collect_unnamed(child, unnamed, controls);
    }
}

// The showing controls under the widget that have no name; fails when it found no control.
// Walks the accessible tree as a screen reader does, then every widget that takes the focus:
// widgets inside table cells are not in the tree, but are read when they get the focus.
QStringList unnamed_controls(QWidget* root) {
    QStringList unnamed;
    int controls = 0;
    collect_unnamed(QAccessible::queryAccessibleInterface(root), unnamed, controls);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // TabFocus is a single bit that StrongFocus and WheelFocus also contain, so this keeps
        // every widget reachable with the Tab key and drops those that take focus by click alone.
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // This pass adds names to the list but leaves the counter alone, so the check for "no
        // control at all" rests on the tree walk.
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        if (control && is_control(control->role()) &&
            control->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("focusable %1").arg(widget->metaObject()->className());
    }
    // Without this an empty or wrongly built widget would give an empty list, which the callers
    // take as success.
    if (controls == 0)
        unnamed << QStringLiteral("no control at all");
    // Entries hold a class and a role, not an object: three unnamed buttons of one class become
    // one line. A control found by both passes keeps two lines, since the second text starts with
    // "focusable".
    unnamed.removeDuplicates();
    return unnamed;
}

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}
} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

private slots:
    void initTestCase() {
        ensure_utf8_ctype();
        // The presenter does nothing, so an error handed to it opens no window that would wait for
        // a click.
        set_error_presenter([](const QString&, const QString&, QWidget*) {});
        // main() has moved the process into a temporary directory. If the settings directory lies
        // elsewhere, this fails, and Qt Test then runs none of the tests, so they cannot write to
        // the user's own settings.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        // As when a screen reader listens: Qt then keeps its accessible objects up to date.
        QAccessible::setActive(true);
    }

    void every_page_names_its_controls() {
        // The job goes into the shared queue before the window is built, so there is a queued job
        // when the queue page is checked.
        QueueManager::instance().add_job(job_writing(_tmp.filePath("queued.mp4")));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* audio = qobject_cast<MultiAudioTab*>(window.tabs.at(Tabs::Audio));
        audio->multi_track->add_new_tab(); // a second track, so that tracks can be removed
        for (Tabs tab : ALL_TABS) {
            // Each page has to be the shown one while it is checked, as hidden widgets are
            // skipped. The whole window is walked each time, so the navigation is covered along
            // with the page.
            window.show_page(tab_index(tab));
            const QStringList unnamed = unnamed_controls(&window);
            QVERIFY2(unnamed.isEmpty(), qPrintable(get_info(tab).name + QStringLiteral(": ") +
                                                   unnamed.join(QStringLiteral(", "))));
        }
    }

    void every_dialog_names_its_controls() {
        const MediaInfoReport video = get_media_info(test_media("video.mp4")).report;
        QWidget parent;
        // The list holds builders, not dialogs: each dialog is created in its own turn and deleted
        // by the unique_ptr before the next. The parent outlives them all, and a deleted child
        // leaves its parent, so nothing is deleted twice.
        const std::vector<std::pair<QString, std::function<QDialog*()>>> dialogs{
            {"track import",
             [&] { return new TrackImportDialog(test_media("video.mp4"), video, &parent); }},
            {"audio track selector",
             [&] {
                 return new TrackSelectorDialog(test_media("video.mp4"), video,
                                                QStringLiteral("audio"), &parent);
             }},
            {"error details",
             [&] {
                 return new ScrollableErrorDialog(QStringLiteral("exit code 1"),
                                                  QStringLiteral("Job Error Details"), 85, &parent);
             }},
            {"batch",
             [&] {
                 auto* batch =
                     new BatchDialog({QStringLiteral(QUILLANE_TEST_DATA "/media")}, &parent);
                 // The spy is connected before the event loop runs again, so a signal sent from
                 // the loop is caught. The wait ends at the first signal or after 15 seconds.
                 QSignalSpy finished(batch, &BatchDialog::reading_finished);
                 finished.wait(15000);
                 return batch;
             }},
        };
        for (const auto& [name, build] : dialogs) {
            std::unique_ptr<QDialog> dialog(build());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const QStringList unnamed = unnamed_controls(dialog.get());
            QVERIFY2(unnamed.isEmpty(),
                     qPrintable(name + QStringLiteral(": ") + unnamed.join(QStringLiteral(", "))));
        }
    }

    void mp4box_question_names_its_controls() {
        // The configured path names a missing file and PATH is cut down to the temporary
        // directory, so an MP4Box installed on the machine does not answer the lookup in place of
        // the question.
        Conf().set_mp4box_path(_tmp.filePath("no-mp4box-here"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(_tmp.path()));
        // Starts as a failure text. The answer below replaces it, so a dialog that does not open
        // makes the last check fail instead of passing with an empty list.
        QStringList unnamed{QStringLiteral("the question did not open")};
        ModalAnswers answers;
        // Registered before the call, because mp4box_found_or_located() returns after the question
        // is closed. The names are read while the dialog is still open, and Cancel then leads to
        // the false result expected below.
        answers.then([&unnamed](QWidget* dialog) {
            unnamed = unnamed_controls(dialog);
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Cancel)->click();
        });
        QWidget parent;
        QVERIFY(!mp4box_found_or_located(&parent));
        qputenv("PATH", path);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void navigation_is_a_list_of_pages_with_the_shown_one_selected() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* list = accessible(window.nav);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Pages"));
        window.show_page(tab_index(Tabs::Output));
        for (Tabs tab : ALL_TABS) {
            QAbstractButton* button = window.nav->tab_button_group->button(tab_index(tab));
            QAccessibleInterface* page = accessible(button);
            QCOMPARE(page->role(), QAccessible::PageTab);
            QCOMPARE(page->text(QAccessible::Name), get_info(tab).name);
            // Compared on every page, so it proves both that Output is selected and that no other
            // page is.
            QCOMPARE(page->state().selected, tab == Tabs::Output);
            // Indexes start at 0 and shortcuts at 1: the page with index 0 has to report Ctrl+1.
            QCOMPARE(page->text(QAccessible::Accelerator),
                     QStringLiteral("Ctrl+%1").arg(tab_index(tab) + 1));
            QVERIFY(button->toolTip().contains(page->text(QAccessible::Accelerator)));
        }
        // The page tab's own action shows its page, as a click does.
        QAccessibleInterface* audio =
            accessible(window.nav->tab_button_group->button(tab_index(Tabs::Audio)));
        // The press goes through the accessibility interface and not the mouse. The same interface
        // is asked for its state afterwards, so it must report the new selection without being
        // fetched again.
        audio->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(window.stacked_widget->currentWidget(), window.tabs.at(Tabs::Audio));
        QVERIFY(audio->state().selected);
    }

    void queue_cells_read_as_their_buttons_with_the_row_described() {
        // A queue of its own, not the shared instance, so the rows are known: a.mp4 is row 0 and
        // b.mp4 is row 1. It is declared before the page and so outlives it.
        QueueManager queue;
        const QUuid queued = queue.add_job(job_writing(_tmp.filePath("a.mp4")));
        const QUuid failed = queue.add_job(job_writing(_tmp.filePath("b.mp4")));
        queue.update_job_status(failed, JobStatus::FAILED, QStringLiteral("exit code 1"));
        Q_UNUSED(queued);
        OutputTab page(nullptr, queue);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QAccessibleInterface* table = accessible(page.queue_table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Queue"));
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(cells);
        // The description is compared by its start, as the text goes on after the buttons; of the
        // rest, the test asks just for the Shift+F10 hint.
        struct Expected {
            int row;
            int column;
            QString name;
            QString description_start;
        };
        // Cells of one row share their description but not their name. In row 1 the DETAILS cell
        // reads "View Details" and the ACTIONS cell "Remove", and both describe the row as FAILED
        // with both buttons.
        const QList<Expected> expected{
            {0, JobTableModel::STATUS, "QUEUED", "QUEUED, 0.0%. Buttons: Cancel;"},
            {0, JobTableModel::ACTIONS, "Cancel", "QUEUED, 0.0%. Buttons: Cancel;"},
            // Stored before the page opened, its figure is not known.
            {1, JobTableModel::DETAILS, "View Details",
             "FAILED, progress not known. Buttons: View Details, Remove;"},
            {1, JobTableModel::ACTIONS, "Remove",
             "FAILED, progress not known. Buttons: View Details, Remove;"},
        };
        for (const Expected& cell : expected) {
            QAccessibleInterface* item = cells->cellAt(cell.row, cell.column);
            QVERIFY(item);
            QCOMPARE(item->text(QAccessible::Name), cell.name);
            const QString description = item->text(QAccessible::Description);
            QVERIFY2(description.startsWith(cell.description_start), qPrintable(description));
            QVERIFY2(description.contains(QStringLiteral("Shift+F10")), qPrintable(description));
        }
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // The directory changes before the application object exists, so paths it takes from the
    // current directory fall inside the temporary one. That directory was declared first and is
    // removed last, after the application is gone.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestAccessibleNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessible_names.moc"
