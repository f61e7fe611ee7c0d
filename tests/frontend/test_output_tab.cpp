/*
 * Drives the output page, its job queue and the main window with simulated clicks, keys and a fake
 * MP4Box process, then checks table, counters, status tips and queue file. Qt Test calls init()
 * before each test, which removes the queue file and opens a new page on a new queue, and
 * cleanup() after it. Tests add jobs through the queue, describe the process's behaviour in a
 * scenario text, press Start and poll, since results come from workers by way of the event loop.
 * Main window tests call cleanup() first, so that the application's own queue can take over the
 * file.
 */
#include "core/config.h"
#include "core/process/process_tree.h"
#include "core/queue/queue_storage.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/base_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/queue/table_button_delegate.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/widgets/scrollable_error_dialog.h"
#include "support/fake_scenario.h"
#include "support/queued_job.h"
#include "support/test_files.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace quillane;

namespace {
// The macro is a build definition and has to expand to a string literal, because QStringLiteral
// builds its data at compile time.
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);

// The stand-in's replay of a real run, paced so that a run lasts about a second.
QByteArray slow_run() {
    // One key=value pair per line. The last line ends with a newline too, so a caller can append
    // further pairs, as the closing tests do with pids=.
    return "transcript=" + QFile::encodeName(kData + "/mp4box/full_example.txt") +
           "\nline_delay_ms=2\nwrite_output=1\n";
}
// Reports caught by the presenter that initTestCase() installs. Both lists live as long as the
// process and are not emptied between tests, so a test that counts entries has to clear its list
// first.
QStringList g_queue_errors;
QStringList g_not_saved;

#if defined(Q_OS_UNIX)
#include <unistd.h>
// The effective user id counts here, since that is what the system's permission checks go by. Root
// may write into a read-only folder, so a test that relies on the refusal has to be skipped for
// it.
bool running_as_root() {
    return ::geteuid() == 0;
}
#else
// Without Unix user ids the answer is no, so the read-only folder case is not skipped on this
// ground.
bool running_as_root() {
    return false;
}
#endif
} // namespace

class TestOutputTab : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Declared before the page on purpose: members are destroyed in reverse order, and the page
    // was built on a reference to this queue. Both pointers are null after cleanup(), so add(),
    // status_of(), click() and the other helpers that use them must not be called then.
    std::unique_ptr<QueueManager> _queue;
    std::unique_ptr<OutputTab> _page;

    void use_scenario(const QByteArray& text) { use_fake_scenario(_tmp.path(), text); }

    // CONFIG_DIR() lies below the current directory, which main() moves into a temporary one.
    // init() deletes this file, so it depends on that move.
    QString queue_db() const { return QDir(CONFIG_DIR()).filePath("queue.db"); }

    void open_page() {
        // The old page has to go before the next line, because assigning a new queue destroys the
        // old one that the page still refers to.
        _page.reset();
        _queue = std::make_unique<QueueManager>();
        // Building the page is also what attaches the queue to queue.db and loads the stored jobs.
        // The restart tests rely on this: they fill the file first, then call open_page() and read
        // the rows straight away.
        _page = std::make_unique<OutputTab>(nullptr, *_queue);
        _page->resize(900, 500);
        _page->show();
        // Clicks are aimed by the table's layout, so the page must really be on screen before a
        // test goes on. A failed check returns from this helper, not from the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }

    QUuid add(const QString& name, JobStatus status = JobStatus::QUEUED,
              const std::optional<QString>& error = std::nullopt) {
        const QUuid id = _queue->add_job(job_writing(_tmp.filePath(name)));
        // A new job is QUEUED already, so the update runs just when there is something to change;
        // an error text alone is enough for that.
        if (status != JobStatus::QUEUED || error)
            _queue->update_job_status(id, status, error);
        return id;
    }

    // The result of get_job() is dereferenced unchecked, so the job must still be in the queue.
    // Tests that expect a job to be gone ask get_job() directly.
    JobStatus status_of(const QUuid& id) const { return _queue->get_job(id)->status; }

    // Reads the model and not the painted table, so a changed text is seen here without waiting
    // for a repaint.
    QString cell_text(int row, int column) const {
        return _page->queue_model->index(row, column).data().toString();
    }
    // The label of a table button has a role of its own, apart from the display text. An empty
    // string means that the cell has no button.
    QString button(int row, int column) const {
        return _page->queue_model->index(row, column).data(JobTableModel::BUTTON_ROLE).toString();
    }
    void click(int row, int column) { click_on(_page.get(), row, column); }
    // Static, with the page as a parameter, so that main window tests can click on the page inside
    // their window. The rectangle from visualRect() is in viewport coordinates, which is why the
    // event goes to the viewport and not to the table. Press and release have both been handled
    // when this returns.
    static void click_on(OutputTab* page, int row, int column) {
        QTableView* table = page->queue_table;
        const QRect cell = table->visualRect(page->queue_model->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          TableButtonDelegate::button_rect(cell).center());
    }
    bool workers_done() const { return workers_done_on(_page.get()); }
    // Not the opposite of is_running(): after Stop the page no longer counts as running, while a
    // worker may still be finishing its job. Tests that need the process to have ended wait for
    // this one.
    static bool workers_done_on(const OutputTab* page) { return !page->runner->has_workers(); }

private slots:
    void initTestCase() {
        // The main window's error hooks would open modal dialogs (also for Qt's offscreen notes).
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            if (title == QLatin1String("Queue Error"))
                g_queue_errors << report;
            if (title == QLatin1String("Queue Not Saved"))
                g_not_saved << report;
        });
        // Protects the user's real settings, because init() deletes queue.db in this directory.
        // When a check in initTestCase() fails, Qt Test does not run the test functions at all.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
    }

    void init() {
        // The main window tests attach the application's queue; the file is the page's now.
        QueueManager::instance().disable_persistence();
        // Comes after the detaching above and before open_page(): a queue that still held the file
        // would keep the new page from owning it, as queue_owned_by_another_window_is_not_run()
        // shows. A missing file is fine, the result is ignored.
        QFile::remove(queue_db());
        open_page();
    }
    // Page first, then the queue it refers to. Some tests call this themselves to free the queue
    // file; Qt Test then calls it again afterwards, which does nothing on null pointers.
    void cleanup() {
        _page.reset();
        _queue.reset();
    }

    void built_with_its_controls() {
        QCOMPARE(_page->objectName(), QStringLiteral("OutputTab"));
        QCOMPARE(_page->output_field->placeholderText(), QStringLiteral("Select output file..."));
        QVERIFY(_page->output_field->isReadOnly());
        QCOMPARE(_page->browse_button->toolTip(), QStringLiteral("Browse for output file"));
        QVERIFY(!_page->browse_button->icon().isNull());
        QCOMPARE(_page->reset_check_box->text(), QStringLiteral("Reset Tabs on Add"));
        // Compared with the setting and not with a fixed value, since the box has to start out as
        // the user last left it in the configuration.
        QCOMPARE(_page->reset_check_box->isChecked(), Conf().output_add_and_clear());
        QCOMPARE(_page->add_button->text(), QStringLiteral("Add to Queue"));
        QCOMPARE(_page->clear_button->text(), QStringLiteral("Clear Completed"));
        QVERIFY(_page->start_button->isCheckable());
        QStringList headers;
        for (int c = 0; c < _page->queue_model->columnCount(); ++c)
            headers << _page->queue_model->headerData(c, Qt::Horizontal).toString();
        // The whole list is compared at once, so a missing, extra or moved column fails here.
        // Section 1, checked next, is the output file, which takes the width that the other
        // columns leave.
        QCOMPARE(headers,
                 (QStringList{"Status", "Output File", "Progress", "Time", "Details", "Actions"}));
        QCOMPARE(_page->queue_table->horizontalHeader()->sectionResizeMode(1),
                 QHeaderView::Stretch);
    }

    void start_without_queued_jobs_does_nothing() {
        // A finished job instead of an empty queue: the table has a row, but nothing in it can be
        // run.
        add("done.mp4", JobStatus::COMPLETED);
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        _page->start_button->click();
        // The button is checkable, so the click itself has checked it; the page has to take that
        // back when there is nothing to start.
        QVERIFY(!_page->start_button->isChecked());
        QCOMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
        QVERIFY(!_page->is_running());
        QCOMPARE(tips.size(), 0);
    }

    void counters_and_bar_data() {
        QTest::addColumn<QList<JobStatus>>("statuses");
        QTest::addColumn<QString>("counters");
        QTest::addColumn<QString>("bar");
        // With no jobs the bar runs to 100 and not to 0, because a QProgressBar whose minimum and
        // maximum are both 0 turns into a busy indicator.
        QTest::newRow("empty") << QList<JobStatus>{} << "Queue: 0 jobs | 0 queued | 0 processing"
                               << "Completed: 0/100 (0%)";
        // One completed job of three gives 33%. The failed job counts towards the total but not as
        // completed.
        QTest::newRow("completed, failed, queued")
            << QList<JobStatus>{JobStatus::COMPLETED, JobStatus::FAILED, JobStatus::QUEUED}
            << "Queue: 3 jobs | 1 queued | 0 processing"
            << "Completed: 1/3 (33%)";
        // Four jobs, none of them completed: the processing one is counted apart from the two
        // queued ones, and the cancelled one appears in the total alone, which leaves the bar at
        // 0/4.
        QTest::newRow("processing, two queued, cancelled")
            << QList<JobStatus>{JobStatus::PROCESSING, JobStatus::QUEUED, JobStatus::QUEUED,
                                JobStatus::CANCELLED}
            << "Queue: 4 jobs | 2 queued | 1 processing"
            << "Completed: 0/4 (0%)";
    }
    void counters_and_bar() {
        QFETCH(QList<JobStatus>, statuses);
        QFETCH(QString, counters);
        QFETCH(QString, bar);
        for (int i = 0; i < statuses.size(); ++i)
            add(QStringLiteral("job%1.mp4").arg(i), statuses[i]);
        QCOMPARE(_page->counters_label->text(), counters);
        QCOMPARE(_page->progress_bar->text(), bar);
        QCOMPARE(_page->queue_model->rowCount(), statuses.size());
    }

    // An empty error column stands for a job without a message. The two cancelled rows differ in
    // their message alone, which shows that "View Details" hangs on the message and not on the
    // status.
    void rows_show_status_and_buttons_data() {
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QColor>("background");
        QTest::newRow("queued") << JobStatus::QUEUED << ""
                                << ""
                                << "Cancel" << QColor(255, 255, 153);
        QTest::newRow("processing") << JobStatus::PROCESSING << ""
                                    << ""
                                    << "Cancel" << QColor(144, 238, 144);
        QTest::newRow("completed") << JobStatus::COMPLETED << ""
                                   << ""
                                   << "Remove" << QColor(173, 216, 230);
        QTest::newRow("failed with message") << JobStatus::FAILED << "MP4Box exited with code 1"
                                             << "View Details"
                                             << "Remove" << QColor(255, 99, 71);
        QTest::newRow("cancelled without message") << JobStatus::CANCELLED << ""
                                                   << ""
                                                   << "Remove" << QColor(255, 182, 193);
        QTest::newRow("cancelled with message") << JobStatus::CANCELLED << "stopped"
                                                << "View Details"
                                                << "Remove" << QColor(255, 182, 193);
    }
    void rows_show_status_and_buttons() {
        QFETCH(JobStatus, status);
        QFETCH(QString, error);
        QFETCH(QString, details);
        QFETCH(QString, action);
        QFETCH(QColor, background);
        // An empty text becomes no error at all, because a job with an empty message would not be
        // the same case as one without a message.
        const QUuid id =
            add("row.mp4", status, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        // Sent after the status, so that even the completed job has received a figure below 100.
        // It is shown with one decimal: 42.04 becomes 42.0%.
        _queue->update_job_progress(id, 42.04);
        const QModelIndex status_cell = _page->queue_model->index(0, JobTableModel::STATUS);
        QCOMPARE(status_cell.data().toString(), job_status_name(status));
        // The status cell carries the job's id, which ties a table row to its job.
        QCOMPARE(status_cell.data(Qt::UserRole).toUuid(), id);
        QCOMPARE(status_cell.data(Qt::BackgroundRole).value<QColor>(), background);
        QCOMPARE(cell_text(0, JobTableModel::OUTPUT_FILE), QStringLiteral("row.mp4"));
        // A completed job is done whatever the last figure MP4Box printed.
        QCOMPARE(cell_text(0, JobTableModel::PROGRESS), status == JobStatus::COMPLETED
                                                            ? QStringLiteral("100.0%")
                                                            : QStringLiteral("42.0%"));
        QCOMPARE(button(0, JobTableModel::DETAILS), details);
        QCOMPARE(button(0, JobTableModel::ACTIONS), action);
        // An editable cell could open an editor on a double click, and a quick second click on a
        // button arrives as just that.
        QVERIFY(!(_page->queue_model->flags(status_cell) & Qt::ItemIsEditable));
    }

    void long_path_tooltip_in_lines_of_60() {
        // One slash and 121 letters make 122 characters, and "/out.mp4" adds 8, which gives 130.
        // Cut after every 60 characters this makes lines of 60, 60 and 10. The job is never run,
        // so the path need not exist.
        const QString dir = QStringLiteral("/") + QString(121, QLatin1Char('d'));
        const QString path = dir + QStringLiteral("/out.mp4"); // 130 characters
        QCOMPARE(path.size(), 130);
        _queue->add_job(job_writing(path));
        const QStringList lines = _page->queue_model->index(0, JobTableModel::OUTPUT_FILE)
                                      .data(Qt::ToolTipRole)
                                      .toString()
                                      .split('\n');
        QCOMPARE(lines.size(), 3);
        // Joined without a separator the lines must give the path again, so wrapping may add line
        // breaks but not lose or insert a character.
        QCOMPARE(lines.join(QString()), path);
        QCOMPARE(lines[0].size(), 60);
        QCOMPARE(lines[1].size(), 60);
        QCOMPARE(lines[2].size(), 10);
    }

    void progress_updates_only_its_cell() {
        add("a.mp4");
        const QUuid second = add("b.mp4");
        // Created after both jobs were added, so that it counts the changes made by the progress
        // signal and nothing from the setup.
        QSignalSpy changed(_page->queue_model, &QAbstractItemModel::dataChanged);
        // Emitted by hand, with no worker running, so the test sees what a single progress report
        // does to the table.
        emit _page->_job_progress_signal(second, 42.0, QStringLiteral("Importing video"));
        QCOMPARE(cell_text(1, JobTableModel::PROGRESS), QStringLiteral("42.0%"));
        QCOMPARE(cell_text(0, JobTableModel::PROGRESS), QStringLiteral("0.0%"));
        QCOMPARE(changed.size(), 1);
        const QModelIndex cell = _page->queue_model->index(1, JobTableModel::PROGRESS);
        // First and last index of the change are the same cell. A wider range would repaint more
        // of the table for each report of a running job.
        QCOMPARE(changed[0][0].toModelIndex(), cell);
        QCOMPARE(changed[0][1].toModelIndex(), cell);
        // An id the table does not know must be ignored, so the count stays at one. This can
        // happen when a report arrives for a job that has been removed.
        emit _page->_job_progress_signal(QUuid::createUuid(), 50.0, QString());
        QCOMPARE(changed.size(), 1);
    }

    void queued_jobs_run_one_after_another() {
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/full_example.txt") +
                     "\nwrite_output=1\n");
        // A braced list is evaluated from left to right, so the jobs are added, and stand in the
        // table, in this order.
        const QList<QUuid> ids{add("one.mp4"), add("two.mp4"), add("three.mp4")};
        _page->start_button->click();
        QVERIFY(_page->start_button->isChecked());
        QCOMPARE(_page->start_button->text(), QStringLiteral("Stop Queue"));
        QVERIFY(_page->is_running());
        for (const QUuid& id : ids)
            QTRY_COMPARE_WITH_TIMEOUT(status_of(id), JobStatus::COMPLETED, 15000);
        // Polled, because the page learns that the worker is done some time after the last job's
        // status has changed.
        QTRY_COMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
        QVERIFY(!_page->start_button->isChecked());
        QVERIFY(!_page->is_running());
        // One after another: each started once the one before had completed.
        for (int i = 1; i < ids.size(); ++i)
            QVERIFY(!(*_queue->get_job(ids[i])->started_at <
                      *_queue->get_job(ids[i - 1])->completed_at));
        QTRY_COMPARE(cell_text(2, JobTableModel::PROGRESS), QStringLiteral("100.0%"));
        QCOMPARE(_page->progress_bar->text(), QStringLiteral("Completed: 3/3 (100%)"));
        QTRY_VERIFY(!_page->runner->has_workers());

        _page->clear_button->click();
        QCOMPARE(_page->queue_model->rowCount(), 0);
        QCOMPARE(_page->counters_label->text(),
                 QStringLiteral("Queue: 0 jobs | 0 queued | 0 processing"));
    }

    void failed_job_shows_its_details() {
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/missing_input.txt") + "\n");
        const QUuid id = add("broken.mp4");
        _page->start_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(status_of(id), JobStatus::FAILED, 10000);
        QTRY_COMPARE(button(0, JobTableModel::DETAILS), QStringLiteral("View Details"));

        QString title;
        QString text;
        // The click further down opens a modal dialog and does not return until that is closed.
        // The timer is therefore set beforehand and fires inside the dialog's own event loop,
        // where it reads the texts and closes it. If no such dialog is active, title and text stay
        // empty and the comparisons fail.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<ScrollableErrorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            text = dialog->text_edit()->toPlainText();
            dialog->accept();
        });
        click(0, JobTableModel::DETAILS);
        QCOMPARE(title, QStringLiteral("Job Error Details - broken.mp4"));
        QCOMPARE(text, *_queue->get_job(id)->error_message);
        QVERIFY(text.startsWith(QStringLiteral("MP4Box exited with code 1\n")));
        // MP4Box may colour its output with terminal escape sequences, which start with this
        // character; none of them may reach the message that the user reads.
        QVERIFY(!text.contains(QLatin1Char('\x1b')));

        // Removing a job that has ended takes one click, unlike cancelling, which asks for a
        // second one.
        click(0, JobTableModel::ACTIONS); // Remove
        QCOMPARE(_page->queue_model->rowCount(), 0);
        QVERIFY(!_queue->get_job(id));
    }

    void cancel_waits_for_confirmation() {
        const QUuid first = add("first.mp4");
        const QUuid second = add("second.mp4");
        // Both rows are asked at nearly the same time to show that each job has a timer of its
        // own: the second question neither replaces nor answers the first.
        click(0, JobTableModel::ACTIONS);
        click(1, JobTableModel::ACTIONS);
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Confirm?"));
        QCOMPARE(button(1, JobTableModel::ACTIONS), QStringLiteral("Confirm?"));
        QCOMPARE(_page->cancel_timers.size(), 2);
        // Without a second click the question lapses after CANCEL_CONFIRM_MS and the label falls
        // back to "Cancel". The two extra seconds are slack for a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(button(0, JobTableModel::ACTIONS), QStringLiteral("Cancel"),
                                  OutputTab::CANCEL_CONFIRM_MS + 2000);
        QTRY_COMPARE(button(1, JobTableModel::ACTIONS), QStringLiteral("Cancel"));
        QVERIFY(_page->cancel_timers.isEmpty());
        QCOMPARE(status_of(first), JobStatus::QUEUED);
        QCOMPARE(status_of(second), JobStatus::QUEUED);

        // A quick second click arrives as a double click: press, release, double click, release.
        QWidget* viewport = _page->queue_table->viewport();
        const QPoint at =
            _page->queue_table->visualRect(_page->queue_model->index(1, JobTableModel::ACTIONS))
                .center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        // Takes the place of the second press. If the table ignored it, the release that follows
        // would belong to no press and the job would stay at "Confirm?".
        QMouseEvent double_click(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &double_click);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(status_of(second), JobStatus::CANCELLED);
        QCOMPARE(button(1, JobTableModel::ACTIONS), QStringLiteral("Remove"));
        QCOMPARE(status_of(first), JobStatus::QUEUED);
    }

    // The job ended between press and release: "Confirm?" became "Remove" under the mouse,
    // and the release must not remove what the user meant to cancel.
    void a_button_that_changed_under_the_mouse_does_nothing() {
        const QUuid id = add("first.mp4");
        click(0, JobTableModel::ACTIONS);
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Confirm?"));
        QWidget* viewport = _page->queue_table->viewport();
        const QPoint at = TableButtonDelegate::button_rect(
                              _page->queue_table->visualRect(
                                  _page->queue_model->index(0, JobTableModel::ACTIONS)))
                              .center();
        // Press and release are sent apart, so that the job can change its status between them.
        // The button reads "Confirm?" at the press and "Remove" at the release; as these differ,
        // neither action may run.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        _queue->update_job_status(id, JobStatus::COMPLETED);
        QTRY_COMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Remove"));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QVERIFY(_queue->get_job(id));
        QCOMPARE(status_of(id), JobStatus::COMPLETED);
        click(0, JobTableModel::ACTIONS); // a fresh press and release does remove it
        QVERIFY(!_queue->get_job(id));
    }

    void table_buttons_are_pressed_from_the_keyboard() {
        const QUuid first = add("first.mp4");
        add("second.mp4");
        QTableView* table = _page->queue_table;
        const auto at = [this](int row, int column) {
            return _page->queue_model->index(row, column);
        };
        table->setCurrentIndex(at(0, JobTableModel::STATUS));
        // The table must leave the job alone when the current cell has no button, even though the
        // same row has one further right.
        QTest::keyClick(table, Qt::Key_Space); // a cell without a button
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Cancel"));

        // Three keys on the same cell then act on three different labels: Space on "Cancel" asks,
        // Return on "Confirm?" cancels, and Enter, the keypad's key, on "Remove" takes the row
        // away.
        table->setCurrentIndex(at(0, JobTableModel::ACTIONS));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Confirm?"));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(status_of(first), JobStatus::CANCELLED);
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Remove"));
        QTest::keyClick(table, Qt::Key_Enter);
        QCOMPARE(_page->queue_model->rowCount(), 1);
        QVERIFY(!_queue->get_job(first));
    }

    void confirmed_cancel_kills_the_running_job() {
        const QString pids = _tmp.filePath("pids.txt");
        // The temporary directory is shared by the whole class, so a file left by an earlier test
        // would end the wait below at once and supply the ids of dead processes.
        QFile::remove(pids);
        use_scenario("child=1\nhang=1\npids=" + QFile::encodeName(pids) + "\n");
        const QUuid id = add("cancelled.mp4");
        const QUuid next = add("next.mp4");
        _page->start_button->click();
        QTRY_VERIFY(!read_file(pids).isEmpty());
        QTRY_COMPARE(status_of(id), JobStatus::PROCESSING);
        // The file holds the process's own id and then its child's, separated by a space. Both
        // have to be alive at this point, or the checks after the cancel would prove nothing.
        const QList<QByteArray> ids = read_file(pids).split(' ');
        const qint64 stand_in = ids.value(0).toLongLong();
        const qint64 child = ids.value(1).toLongLong();
        QVERIFY(process_is_running(stand_in) && process_is_running(child));

        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        click(0, JobTableModel::ACTIONS);
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Confirm?"));
        click(0, JobTableModel::ACTIONS);
        QCOMPARE(status_of(id), JobStatus::CANCELLED);
        // Checked without waiting: the confirming click has ended the process by the time it
        // returns. The child gets some time, since it may disappear a little later.
        QVERIFY(!process_is_running(stand_in));
        QTRY_VERIFY(!process_is_running(child));
        // A cancel by the user is not a failure, so there is no message, no details button and, as
        // the last check of this test shows, no status tip.
        QVERIFY(!_queue->get_job(id)->error_message);
        QCOMPARE(button(0, JobTableModel::DETAILS), QString());

        // The worker goes on with the next job, which hangs too: cancel it and let the queue end.
        QTRY_COMPARE(status_of(next), JobStatus::PROCESSING);
        click(1, JobTableModel::ACTIONS);
        click(1, JobTableModel::ACTIONS);
        QTRY_COMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
        // Asked once more after the worker has finished: the end of the killed process must not
        // turn the cancelled job into a failed one.
        QCOMPARE(status_of(id), JobStatus::CANCELLED);
        QCOMPARE(tips.size(), 0);
    }

    void stop_lets_the_running_job_finish() {
        use_scenario(slow_run());
        const QUuid running = add("running.mp4");
        const QUuid waiting = add("waiting.mp4");
        _page->start_button->click();
        QTRY_COMPARE(status_of(running), JobStatus::PROCESSING);
        // The second click on the checked button means Stop. The page counts as stopped at once,
        // while the worker goes on with its current job; the slow scenario makes sure that the job
        // is still running at this moment.
        _page->start_button->click();
        QCOMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
        QVERIFY(!_page->start_button->isChecked());
        QVERIFY(!_page->is_running());
        QTRY_VERIFY_WITH_TIMEOUT(workers_done(), 15000);
        QCOMPARE(status_of(running), JobStatus::COMPLETED);
        // The worker looks at the stop request before it takes another job, so the waiting one is
        // left queued for the next start.
        QCOMPARE(status_of(waiting), JobStatus::QUEUED);
        QTRY_VERIFY(!_page->runner->has_workers());
        QCOMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
    }

    // Progress is not stored: after a restart a completed job shows 100.0% and a failed or
    // cancelled one no figure; in memory, a failed job keeps what it reached.
    void progress_after_a_restart() {
        _page.reset();
        _queue.reset(); // lets go of the file
        QList<QUuid> ids;
        {
            // Plays the earlier session. It lives in a block of its own so that it has let go of
            // the file before open_page() attaches the page's queue to it.
            QueueManager earlier;
            earlier.enable_persistence();
            for (const auto status : {JobStatus::COMPLETED, JobStatus::FAILED, JobStatus::CANCELLED,
                                      JobStatus::QUEUED}) {
                const QUuid id = earlier.add_job(job_writing(
                    _tmp.filePath(QStringLiteral("%1.mp4").arg(job_status_name(status)))));
                // Each job has reached 40% before its status is set, so a 40.0% in the table after
                // the restart would mean that the figure had been stored.
                earlier.update_job_progress(id, 40.0, QStringLiteral("Importing video"));
                if (status != JobStatus::QUEUED)
                    earlier.update_job_status(id, status, QStringLiteral("stopped"));
                ids << id;
            }
        }
        open_page();
        QCOMPARE(_page->queue_model->rowCount(), 4);
        QCOMPARE(cell_text(0, JobTableModel::PROGRESS), QStringLiteral("100.0%"));
        // U+2013, an en dash, stands for "no figure", which is not the same as the 0.0% of a job
        // still waiting to start.
        QCOMPARE(cell_text(1, JobTableModel::PROGRESS), QString(QChar(0x2013)));
        QCOMPARE(cell_text(2, JobTableModel::PROGRESS), QString(QChar(0x2013)));
        QCOMPARE(cell_text(3, JobTableModel::PROGRESS), QStringLiteral("0.0%"));

        // The four stored jobs take rows 0 to 3, so this one is row 4. It fails within the running
        // session and therefore keeps its 37.5%.
        const QUuid live = add("live.mp4");
        _queue->update_job_progress(live, 37.5, QStringLiteral("Importing video"));
        _queue->update_job_status(live, JobStatus::FAILED, QStringLiteral("boom"));
        QCOMPARE(cell_text(4, JobTableModel::PROGRESS), QStringLiteral("37.5%"));
    }

    // A job whose run was cut off by the end of an earlier Quillane shows as failed, says why,
    // and can be removed (or retried) like any failed job.
    void stored_processing_job_shows_as_interrupted_and_can_be_removed() {
        _page.reset();
        _queue.reset();
        QUuid id;
        {
            QueueManager earlier;
            earlier.enable_persistence();
            id = earlier.add_job(job_writing(_tmp.filePath("interrupted.mp4")));
            // The queue goes away with the job still marked as processing, which leaves the file
            // as an abrupt end of the program would. Loading it has to turn this status into a
            // failure, because no worker is behind it any more.
            earlier.update_job_status(id, JobStatus::PROCESSING);
        }
        open_page();
        QCOMPARE(cell_text(0, JobTableModel::STATUS), QStringLiteral("FAILED"));
        QCOMPARE(button(0, JobTableModel::DETAILS), QStringLiteral("View Details"));
        QVERIFY(_queue->get_job(id)->error_message->startsWith(
            QStringLiteral("Interrupted: Quillane ended while this job was running.")));
        QCOMPARE(button(0, JobTableModel::ACTIONS), QStringLiteral("Remove"));
        click(0, JobTableModel::ACTIONS);
        QCOMPARE(_page->queue_model->rowCount(), 0);

        open_page(); // the store forgot it too
        QCOMPARE(_page->queue_model->rowCount(), 0);
    }

    // A second window on the same queue file (another Quillane) neither loads nor runs it:
    // Start is disabled, and says why.
    void queue_owned_by_another_window_is_not_run() {
        const QUuid id = add("waiting.mp4");
        QueueManager other_queue;
        // The page from init() owns queue.db already, so this page's queue is turned away when it
        // tries to attach: it shows no rows although the file holds a job, and it gives a notice.
        OutputTab other(nullptr, other_queue);
        QVERIFY(!other_queue.runs_jobs());
        QVERIFY(other_queue.persistence_notice()->startsWith(
            QStringLiteral("The queue is in use by another Quillane window")));
        QCOMPARE(other.queue_model->rowCount(), 0);
        QVERIFY(!other.start_button->isEnabled());
        QVERIFY(!other.start_button->toolTip().isEmpty());
        // Gives the second queue a job of its own, so that a Start that got through would have
        // something to run.
        other_queue.add_job(job_writing(_tmp.filePath("other.mp4")));
        other.start_button->click(); // disabled: nothing happens
        QVERIFY(!other.runner->has_workers());
        QVERIFY(other.start_button->isEnabled() == false);
        QCOMPARE(status_of(id), JobStatus::QUEUED);
        // This page's own queue runs as before.
        QVERIFY(_page->start_button->isEnabled());
    }

    // The queue file cannot be written: the user is told once, naming the file and the reason,
    // the page goes on in memory, and the file catches up once it can be written again.
    void failed_saves_are_shown_and_caught_up_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("journal cannot be created") << "journal blocked";
    }
    void failed_saves_are_shown_and_caught_up() {
        QFETCH(QString, fault);
        // Stored while the file can still be written. The cancel and the second job further down
        // are the changes that fail to reach it.
        const QUuid first = add("first.mp4");
        const QString folder = QFileInfo(queue_db()).absolutePath();
        const QString journal = queue_db() + "-journal";
        if (fault == "read-only folder") {
            if (running_as_root())
                QSKIP("a read-only folder does not stop root");
            // The folder can still be listed and its files opened, but no file can be created in
            // it, and SQLite needs to create its journal there.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QVERIFY(QDir().mkpath(journal)); // SQLite cannot create its journal file there
        }
        const auto unblock = [&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QDir(journal).removeRecursively();
        };
        // Without this a failed check would leave the folder locked for the tests that follow and
        // for the removal of the temporary directory. The test also calls unblock() itself;
        // running it twice does no harm.
        const auto unblock_at_end = qScopeGuard(unblock); // also when a check fails
        g_not_saved.clear();
        // Two changes fail to be saved, the added job and the cancelled one, yet a single report
        // is expected.
        const QUuid second = add("second.mp4");
        _queue->cancel_job(first);
        QTRY_COMPARE(g_not_saved.size(), 1);
        // The file, then SQLite's reason in parentheses.
        QVERIFY2(g_not_saved[0].contains(QDir::toNativeSeparators(queue_db()) + " (") &&
                     !g_not_saved[0].contains("()"),
                 qPrintable(g_not_saved[0]));
        QCOMPARE(_page->queue_model->rowCount(), 2);
        QCOMPARE(cell_text(0, JobTableModel::STATUS), QStringLiteral("CANCELLED"));

        unblock();
        // The first save that succeeds has to bring along what was missed: the reloaded queue
        // below finds the first job cancelled and the second one present. Success is not reported,
        // so the count stays at one.
        const QUuid third = add("third.mp4");
        QCoreApplication::processEvents();
        QCOMPARE(g_not_saved.size(), 1);
        cleanup(); // the page's queue lets go of the file
        QueueManager reloaded;
        reloaded.enable_persistence(std::make_unique<QueueStorage>(queue_db()));
        QCOMPARE(reloaded.get_job(first)->status, JobStatus::CANCELLED);
        QVERIFY(reloaded.get_job(second) && reloaded.get_job(third));
    }

    void error_escaping_the_engine_fails_the_job() {
        std::atomic<int> runs{0};
        // The page asks this function for the path of MP4Box when it runs a job. Throwing from it
        // is an error that does not come from the process itself. The counter is atomic because a
        // worker may call the function outside the GUI thread.
        _page->mp4box_path = [&runs]() -> QString {
            ++runs;
            throw std::runtime_error("the settings could not be read");
        };
        const QUuid id = add("raised.mp4");
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        _page->start_button->click();
        QTRY_COMPARE(status_of(id), JobStatus::FAILED);
        QTRY_COMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
        // Asked for just once: a job that fails this way is not tried again.
        QCOMPARE(runs.load(), 1);
        const QString message = *_queue->get_job(id)->error_message;
        QVERIFY2(message.startsWith(QStringLiteral(
                     "Muxing failed: the settings could not be read\n\nTraceback:\n")),
                 qPrintable(message));
        QCOMPARE(tips.size(), 1);
        // The tip carries the first 75 characters of the message. Its first line has 45 here, and
        // with two line breaks and "Traceback:" that makes 57, so the cut can fall beyond the
        // first line. The tip stays for 5000 milliseconds.
        QCOMPARE(tips[0][0].toString(),
                 QStringLiteral("Job failed: %1... (see details/logs)").arg(message.left(75)));
        QCOMPARE(tips[0][1].toInt(), 5000);
        QCOMPARE(button(0, JobTableModel::DETAILS), QStringLiteral("View Details"));
    }

    void unreadable_saved_queue_is_reported_once_the_window_shows() {
        // Destroys the page and its queue, so that the file can be overwritten and the
        // application's queue can attach to it.
        cleanup();
        QFile broken(queue_db());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a queue");
        broken.close();
        QStringList& shown = g_queue_errors;
        shown.clear();
        {
            MainWindow window; // its output page attaches the application's queue to queue.db
            QCoreApplication::processEvents();
            // Building the window has already met the broken file, but the report is held back
            // until there is a visible window to show it over.
            QVERIFY(shown.isEmpty());
            window.show();
            QTRY_COMPARE(shown.size(), 1);
        }
        QVERIFY2(shown[0].startsWith(QStringLiteral("The saved queue file could not be read")),
                 qPrintable(shown[0]));
    }

    // The window reads a long stored queue once it has painted, before its page is asked for;
    // a short one loads with the page. Either way the page shows the stored jobs in their
    // order, jobs added later come after them, and what the reading found is reported when the
    // page opens, not before.
    void stored_queue_shows_when_the_page_opens_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read_ahead");
        QTest::newRow("long queue") << "long" << true;
        QTest::newRow("long damaged file") << "damaged" << true;
        QTest::newRow("short queue") << "short" << false;
    }
    void stored_queue_shows_when_the_page_opens() {
        QFETCH(QString, file);
        QFETCH(bool, read_ahead);
        const bool damaged = file == "damaged";
        cleanup();
        // The application's queue as a fresh start has it, and as the next tests expect it.
        QueueManager& app_queue = QueueManager::instance();
        // Detaching comes first, so the jobs are then removed from memory alone and the file is
        // not touched.
        const auto empty_app_queue = [&app_queue] {
            app_queue.disable_persistence();
            for (const MuxJob& job : app_queue.get_all_jobs())
                app_queue.remove_job(job.job_id);
        };
        empty_app_queue();
        // Declared before the window and therefore run after it is gone, so the queue is not
        // emptied under a page that still shows it.
        const auto emptied = qScopeGuard(empty_app_queue);
        QFile::remove(queue_db());
        QDir().mkpath(CONFIG_DIR());
        if (damaged) {
            QFile broken(queue_db());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // Eleven characters of text and then the minimum itself, so the file is just above the
            // size from which the window reads ahead.
            broken.write("not a queue" + QByteArray(MainWindow::QUEUE_READ_AHEAD_MIN_BYTES, 'x'));
        } else {
            // Lives in this block alone, so the file is closed again before the window opens it.
            QueueStorage store(queue_db());
            for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
                MuxJob job = job_writing(QString::fromLatin1(name));
                // Long chapter lists make a long file of few jobs.
                if (file == "long")
                    job.chapters = ChapterState{
                        QString(MainWindow::QUEUE_READ_AHEAD_MIN_BYTES / 2, QLatin1Char('x'))};
                // The second argument is the job's place in the queue, taken from the first
                // letter: 0 for a.mp4, 1 for b.mp4 and 2 for c.mp4.
                store.save_job(job, int(name[0] - 'a'));
            }
        }
        QStringList& shown = g_queue_errors;
        shown.clear();
        MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Leaves time for a read that must not happen: for the short queue the check below would
        // otherwise pass merely by being early.
        QTest::qWait(50);
        if (read_ahead)
            QTRY_VERIFY(app_queue.has_persistence()); // waits for the whole read
        else
            QVERIFY(!app_queue.has_persistence());
        // Even when the file has been read, the page is not built yet and nothing has been
        // reported; both come with show_page().
        QVERIFY(!window.tabs.contains(Tabs::Output));
        QVERIFY(shown.isEmpty());

        window.show_page(tab_index(Tabs::Output));
        const auto* page = qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output));
        // Reads the page's rows anew at each call, so it can be compared before and after the next
        // job is added.
        const auto names = [page] {
            QStringList out;
            for (int row = 0; row < page->queue_model->rowCount(); ++row)
                out << page->queue_model->index(row, JobTableModel::OUTPUT_FILE).data().toString();
            return out;
        };
        if (damaged) {
            QTRY_COMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(QStringLiteral("The saved queue file could not be read")),
                     qPrintable(shown[0]));
            QCOMPARE(names(), QStringList{});
        } else {
            QCOMPARE(names(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        }
        app_queue.add_job(job_writing(QStringLiteral("d.mp4")));
        QCOMPARE(names().last(), QStringLiteral("d.mp4"));
        // A second report would show up in this time; the damaged file has to be reported just
        // once.
        QTest::qWait(50);
        QCOMPARE(shown.size(), damaged ? 1 : 0);
        // The file holds the added job after the stored ones.
        app_queue.disable_persistence();
        QStringList stored;
        for (const StoredJob& row : QueueStorage(queue_db()).load_all_jobs())
            stored << QFileInfo(row.data.output_file).fileName();
        // After a damaged file the store has started over and holds the new job alone.
        QCOMPARE(stored, damaged ? QStringList{"d.mp4"}
                                 : (QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
    }

    void closing_the_main_window_waits_without_blocking_data() {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("hung MP4Box, job cancelled") << true;
        QTest::newRow("job ends by itself") << false;
    }
    void closing_the_main_window_waits_without_blocking() {
        QFETCH(bool, hangs);
        cleanup();
        const QString pids = _tmp.filePath("pids.txt");
        QFile::remove(pids);
        // Both scenario texts end with a newline, so the pids pair lands on a line of its own.
        use_scenario((hangs ? QByteArray("child=1\nhang=1\n") : slow_run()) +
                     "pids=" + QFile::encodeName(pids) + "\n");
        QueueManager& queue = QueueManager::instance();
        MainWindow window;
        auto* page = qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output));
        QVERIFY(page);
        window.stacked_widget->setCurrentWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QUuid id = queue.add_job(job_writing(_tmp.filePath("window.mp4")));
        const QUuid next = queue.add_job(job_writing(_tmp.filePath("next.mp4")));
        page->start_button->click();
        QTRY_VERIFY(!read_file(pids).isEmpty());
        const qint64 stand_in = read_file(pids).split(' ').value(0).toLongLong();
        QVERIFY(process_is_running(stand_in));

        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        // The close request is refused and remembered, and the queue is stopped, so the Start
        // button is back to its idle text while the job runs on.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips[0][0].toString(),
                 QStringLiteral("Closing when the running job ends - cancel it to close now"));
        // A time of 0 keeps the message in a QStatusBar until something replaces it, so the user
        // can read it for as long as the window waits.
        QCOMPARE(tips[0][1].toInt(), 0);
        QCOMPARE(window.status_bar->currentMessage(), tips[0][0].toString());
        QCOMPARE(page->start_button->text(), QStringLiteral("Start Queue"));
        bool timer_fired = false;
        // Fires only if the event loop still turns, which shows that the pending close does not
        // hold up the GUI.
        QTimer::singleShot(0, this, [&timer_fired] { timer_fired = true; });
        QTRY_VERIFY(timer_fired);
        QVERIFY(!window.close()); // asking again keeps waiting
        QVERIFY(window.isVisible());

        if (hangs) {
            QVERIFY(process_is_running(stand_in));
            // Ask and confirm. Cancelling the hung job is what lets the window go; close() is not
            // called again.
            click_on(page, 0, JobTableModel::ACTIONS);
            click_on(page, 0, JobTableModel::ACTIONS);
            QTRY_VERIFY(!window.isVisible());
            QCOMPARE(queue.get_job(id)->status, JobStatus::CANCELLED);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 15000);
            QCOMPARE(queue.get_job(id)->status, JobStatus::COMPLETED);
        }
        QVERIFY(!process_is_running(stand_in));
        QVERIFY(workers_done_on(page));
        // Waiting to close means finishing the running job, not the queue, so the second job is
        // still there for the next session.
        QCOMPARE(queue.get_job(next)->status, JobStatus::QUEUED);
        // The application's queue outlives this window, so jobs left in it would turn up in later
        // tests.
        queue.remove_job(id);
        queue.remove_job(next);
    }

    // Closing waits for the running job; a user who goes on working keeps the window.
    void going_on_working_withdraws_the_waiting_close_data() {
        QTest::addColumn<bool>("by_adding");
        QTest::newRow("a file dropped on a page") << false;
        QTest::newRow("a job added") << true;
    }
    void going_on_working_withdraws_the_waiting_close() {
        QFETCH(bool, by_adding);
        cleanup();
        use_scenario("hang=1\n");
        QueueManager& queue = QueueManager::instance();
        MainWindow window;
        auto* page = qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output));
        auto* video = qobject_cast<BaseTab*>(window.tabs.at(Tabs::Video));
        QVERIFY(page && video);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString video_file = kData + "/media/video_only.avi";
        if (by_adding) {
            // Adding needs a loaded file, and dropping one is itself a way of withdrawing the
            // close. It therefore has to happen, and its inspection to end, before the close is
            // asked for.
            video->_handle_dropped_file({video_file});
            QTRY_VERIFY(!video->is_inspecting() && window.isEnabled());
            page->output_field->setPlainText(_tmp.filePath("added.mp4"));
        }
        const QUuid id = queue.add_job(job_writing(_tmp.filePath("held.mp4")));
        page->start_button->click();
        QTRY_COMPARE(queue.get_job(id)->status, JobStatus::PROCESSING);

        const QString pending =
            QStringLiteral("Closing when the running job ends - cancel it to close now");
        QVERIFY(!window.close());
        QCOMPARE(window.status_bar->currentMessage(), pending);
        // Ordinary tips, and a request to clear them, must not push aside the message that
        // explains why the window is still open.
        emit GSigs().main_window_update_status_tip(QStringLiteral("Job failed: ..."), 5000);
        emit GSigs().main_window_clear_status_tip();
        QCOMPARE(window.status_bar->currentMessage(), pending);

        if (by_adding)
            page->add_button->click();
        else
            video->_handle_dropped_file({video_file});
        QCOMPARE(window.status_bar->currentMessage(),
                 QStringLiteral("Closing withdrawn - the window stays open"));
        // The window is disabled while the file is inspected, and clicks on a disabled window
        // would have no effect.
        QTRY_VERIFY(!video->is_inspecting() && window.isEnabled());

        click_on(page, 0, JobTableModel::ACTIONS);
        click_on(page, 0, JobTableModel::ACTIONS);
        QTRY_COMPARE(queue.get_job(id)->status, JobStatus::CANCELLED);
        QTRY_VERIFY(workers_done_on(page));
        // Gives a close that was not really withdrawn the chance to go through now that the worker
        // has ended; the window must still be there.
        QCoreApplication::processEvents();
        QVERIFY(window.isVisible());
        // A loop instead of a single removal, because the row that clicks Add to Queue has put a
        // second job into the queue.
        for (const MuxJob& job : queue.get_all_jobs())
            queue.remove_job(job.job_id);
    }

    void closing_with_nothing_running_is_immediate() {
        cleanup();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The counterpart to the waiting tests: with no worker running, close() is accepted at the
        // first call.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void starting_again_withdraws_the_waiting_close() {
        use_scenario(slow_run());
        const QUuid first = add("first.mp4");
        const QUuid second = add("second.mp4");
        _page->start_button->click();
        QTRY_COMPARE(status_of(first), JobStatus::PROCESSING);
        // The page refuses to close by itself, without a main window around it, and would close
        // once the running job had ended.
        QVERIFY(!_page->close());
        // Pressed while the first job is still running. It both resumes the queue, so the second
        // job gets its turn, and takes back the close.
        _page->start_button->click();
        QVERIFY(_page->is_running());
        QTRY_COMPARE_WITH_TIMEOUT(status_of(second), JobStatus::COMPLETED, 15000);
        QTRY_VERIFY(!_page->runner->has_workers());
        // The last worker has just ended, which is the moment a close still pending would act on.
        QCoreApplication::processEvents();
        QVERIFY(_page->isVisible());
    }

    void closing_waits_for_the_running_job_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("page closed") << false;
        QTest::newRow("page destroyed as the application quits") << true;
    }
    void closing_waits_for_the_running_job() {
        QFETCH(bool, destroyed);
        const QString pids = _tmp.filePath("pids.txt");
        QFile::remove(pids);
        use_scenario(slow_run() + "pids=" + QFile::encodeName(pids) + "\n");
        const QUuid id = add("closing.mp4");
        // Stays queued in both cases: the last check finds exactly one queued job.
        add("never.mp4");
        _page->start_button->click();
        QTRY_VERIFY(!read_file(pids).isEmpty());
        const qint64 stand_in = read_file(pids).split(' ').value(0).toLongLong();
        QVERIFY(process_is_running(stand_in));
        if (destroyed) {
            // Destroying the page blocks until the running job has ended, since no event loop may
            // be left to wait in. That is why the status below is read without polling. The queue
            // outlives the page and still knows the job.
            _page.reset();
        } else {
            // Here close() returns at once with a refusal, and the page hides by itself when the
            // job is done.
            QVERIFY(!_page->close());
            QVERIFY(_page->isVisible());
            QVERIFY(!_page->is_running());
            QTRY_VERIFY_WITH_TIMEOUT(!_page->isVisible(), 15000);
            QVERIFY(workers_done());
        }
        QCOMPARE(status_of(id), JobStatus::COMPLETED);
        QVERIFY(!process_is_running(stand_in));
        QCOMPARE(_queue->get_queued_jobs().size(), size_t(1));
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // Has to come before the application object and the first use of CONFIG_DIR(), which is
    // expected to lie below this directory.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    // Created after the application, because its tests build widgets, and destroyed before it. The
    // result of qExec() becomes the exit code, which is not 0 when a test has failed.
    TestOutputTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_output_tab.moc"
