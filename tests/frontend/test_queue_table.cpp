// The queue table's own commands: selecting rows, moving queued jobs (drag, menu, keys), removing
// the selection with one confirmation, retrying, and the context menu that offers them.
#include "core/config.h"
#include "core/queue/queue_storage.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/queue/queue_actions.h"
#include "support/fake_scenario.h"
#include "support/modal_answers.h"
#include "support/queued_job.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;

namespace {
// Answers a question box with `button`, keeping its text.
ModalAnswers::Answer answer_with(QMessageBox::StandardButton button, QString* text) {
    // A dialog of another kind is left unanswered and text stays as it was, so the caller's check
    // of the text fails. The string behind text has to outlive the dialog.
    return [button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return;
        *text = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(button)->click();
    };
}
} // namespace

// Each test fills the queue with one-letter jobs, sets a selection, gives a command by key, menu
// or drop, and compares the order of the letters. Calling open_page() again in the middle of a
// test plays the part of a restart: the rows then come from the stored queue, which proves that a
// change was saved.
class TestQueueTable : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    std::unique_ptr<QueueManager> _queue;
    std::unique_ptr<OutputTab> _page;

    // The lock of the queue is this path with ".lock" appended.
    QString queue_db() const { return QDir(CONFIG_DIR()).filePath("queue.db"); }

    void open_page() {
        _page.reset();
        _queue = std::make_unique<QueueManager>();
        _page = std::make_unique<OutputTab>(nullptr, *_queue);
        _page->resize(900, 500);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }

    // Jobs "a.mp4", "b.mp4", ...; an upper-case letter is a FAILED job.
    QList<QUuid> fill(const QString& jobs) {
        // The ids keep the order of the letters, so ids[1] is the second letter wherever its row
        // moves later. For "aB" the files are a.mp4, queued, and b.mp4, failed.
        QList<QUuid> ids;
        for (QChar c : jobs) {
            const QUuid id =
                _queue->add_job(job_writing(_tmp.filePath(QString(c.toLower()) + ".mp4")));
            if (c.isUpper())
                _queue->update_job_status(id, JobStatus::FAILED, QStringLiteral("exit code 1"));
            ids << id;
        }
        return ids;
    }

    // The rows' file names without ".mp4", in table order.
    QString rows() const {
        // Keeps the first character of each file name, which is enough because fill() uses single
        // letters. They are lower case there, so a failed "B" reads as "b" here.
        QString out;
        for (int r = 0; r < _page->queue_model->rowCount(); ++r)
            out +=
                _page->queue_model->index(r, JobTableModel::OUTPUT_FILE).data().toString().left(1);
        return out;
    }

    // The stand-in replays a real MP4Box run for every job.
    void use_real_run(const QByteArray& extra) {
        use_fake_scenario(_tmp.path(), transcript_line(QStringLiteral("full_example.txt")) +
                                           "write_output=1\n" + extra);
    }

    // Selects whole rows without the mouse. The last row listed also becomes current, and NoUpdate
    // keeps that step from disturbing the rows already selected. An empty list clears the
    // selection but leaves the current cell where it was.
    void select(const QList<int>& rows) {
        QItemSelectionModel* selection = _page->queue_table->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(_page->queue_model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            selection->setCurrentIndex(_page->queue_model->index(rows.last(), 0),
                                       QItemSelectionModel::NoUpdate);
    }
    // Sorted because the selection model promises no order for its rows, and the tests compare
    // with ascending lists.
    QList<int> selected_rows() const {
        QList<int> out;
        for (const QModelIndex& index : _page->queue_table->selectionModel()->selectedRows())
            out << index.row();
        std::sort(out.begin(), out.end());
        return out;
    }

private slots:
    void initTestCase() {
        set_error_presenter([](const QString&, const QString&, QWidget*) {});
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
    }
    // The stored queue is removed before the page opens, so each test and each data row starts
    // with an empty table.
    void init() {
        QFile::remove(queue_db());
        open_page();
    }
    // The page works on the queue, so it has to go first.
    void cleanup() {
        _page.reset();
        _queue.reset();
    }

    // Sets up one job of each kind: a queued, b failed, c processing. All three can be selected,
    // but only row 0 may be dragged.
    void rows_select_and_only_queued_ones_drag() {
        const QList<QUuid> ids = fill("aB");
        _queue->update_job_status(_queue->add_job(job_writing(_tmp.filePath("c.mp4"))),
                                  JobStatus::PROCESSING);
        QCOMPARE(_page->queue_table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(_page->queue_table->selectionBehavior(), QAbstractItemView::SelectRows);
        const auto flags = [this](int row) {
            return _page->queue_model->flags(_page->queue_model->index(row, 0));
        };
        QVERIFY(flags(0) & Qt::ItemIsDragEnabled);
        QVERIFY(!(flags(1) & Qt::ItemIsDragEnabled));
        QVERIFY(!(flags(2) & Qt::ItemIsDragEnabled));
        for (int row = 0; row < 3; ++row)
            QVERIFY(flags(row) & Qt::ItemIsSelectable);
        // An invalid index stands for the table itself. It has to accept drops, or rows could not
        // be dropped between others.
        QVERIFY(_page->queue_model->flags({}) & Qt::ItemIsDropEnabled);

        // Shift-click extends the selection.
        QTableView* table = _page->queue_table;
        // Mouse events go to the viewport, so the point has to be in viewport coordinates, as
        // visualRect gives it.
        const auto centre = [&](int row) {
            return table->visualRect(_page->queue_model->index(row, JobTableModel::OUTPUT_FILE))
                .center();
        };
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2));
        QCOMPARE(selected_rows(), (QList<int>{0, 1, 2}));
        QCOMPARE(ids.size(), 2);
    }

    // Clicking into the table and then elsewhere is common now that rows select; Qt's warning
    // about a foreign editor would open an error dialog each time.
    void table_losing_the_focus_warns_nothing() {
        fill("ab");
        // Has to be in force before the click. From here on, a warning whose text contains
        // "editor" fails this test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editor")));
        QTableView* table = _page->queue_table;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(_page->queue_model->index(0, 1)).center());
        table->setFocus();
        _page->output_field->setFocus();
        QVERIFY(!table->hasFocus());
    }

    // Calls the model's drag and drop functions directly, as a view would during a drag, so no
    // mouse movement has to be simulated.
    void dragging_rows_moves_them() {
        const QList<QUuid> ids = fill("abcd");
        select({2, 3});
        QSignalSpy resets(_page->queue_model, &QAbstractItemModel::modelReset);
        JobTableModel* model = _page->queue_model;
        // Row 2 appears twice, once for each of two cells, as a view passes every selected cell.
        // It still has to move once: "abcd" becomes "cdab".
        std::unique_ptr<QMimeData> dragged(
            model->mimeData({model->index(2, 0), model->index(2, 1), model->index(3, 0)}));
        // Row 0 with an invalid parent means the gap above the first row.
        QVERIFY(model->canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
        // Polls, so the move may take effect after dropMimeData has returned.
        QTRY_COMPARE(rows(), QStringLiteral("cdab"));
        QCOMPARE(_queue->get_queued_jobs().front().job_id, ids[2]);
        // The moved rows stay selected; the table was not rebuilt from scratch.
        QCOMPARE(selected_rows(), (QList<int>{0, 1}));
        QCOMPARE(resets.size(), 0);

        // Dropped on a row: in front of it.
        dragged.reset(model->mimeData({model->index(0, 0)}));
        // A drop on an item arrives with row and column -1 and the item as parent. The order is
        // "cdab" now, so "c" is dropped on "b" and lands just before it: "dacb".
        QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(3, 2)));
        QTRY_COMPARE(rows(), QStringLiteral("dacb"));
    }

    // The last two columns hold the expected order and the expected selection, which follows the
    // jobs and not the row numbers.
    void menu_and_keys_move_queued_jobs_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("selected_after");
        QTest::newRow("Alt+Up") << "abcd" << QList<int>{2} << "Alt+Up"
                                << "acbd" << QList<int>{1};
        QTest::newRow("Alt+Down") << "abcd" << QList<int>{1} << "Alt+Down"
                                  << "acbd" << QList<int>{2};
        QTest::newRow("Alt+Up on the first row") << "abcd" << QList<int>{0} << "Alt+Up"
                                                 << "abcd" << QList<int>{0};
        // Rows 1 and 3 are b and d. They go to the top together and keep their order among
        // themselves, which gives "bdac".
        QTest::newRow("Move to Top, two rows") << "abcd" << QList<int>{1, 3} << "Move to Top"
                                               << "bdac" << QList<int>{0, 1};
        QTest::newRow("Move to Bottom") << "abcd" << QList<int>{0} << "Move to Bottom"
                                        << "bcda" << QList<int>{3};
        // Only c moves, since B has failed and is not queued. Both stay selected: c now at row 0,
        // and B pushed from row 1 to row 2.
        QTest::newRow("a failed job stays") << "aBc" << QList<int>{1, 2} << "Move to Top"
                                            << "caB" << QList<int>{0, 2};
    }
    void menu_and_keys_move_queued_jobs() {
        QFETCH(QString, jobs);
        QFETCH(QList<int>, selected);
        QFETCH(QString, command);
        QFETCH(QString, order);
        QFETCH(QList<int>, selected_after);
        fill(jobs);
        select(selected);
        // A command starting with "Alt+" is sent as a key press to the focused table; anything
        // else is looked up as a menu label.
        if (command.startsWith(QLatin1String("Alt+"))) {
            _page->queue_table->setFocus();
            QTest::keyClick(_page->queue_table, command.endsWith("Up") ? Qt::Key_Up : Qt::Key_Down,
                            Qt::AltModifier);
        } else {
            // Built without a parent, so the test owns the menu and deletes it.
            std::unique_ptr<QMenu> menu(_page->queue_actions->build_menu(nullptr));
            QAction* action = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == command)
                    action = a;
            QVERIFY(action);
            QVERIFY(action->isEnabled());
            action->trigger();
        }
        // The expected order keeps capitals for failed jobs, while rows() reads lower-case file
        // names, so both are lowered.
        QCOMPARE(rows().toLower(), order.toLower());
        QCOMPARE(selected_rows(), selected_after);

        // Stored at once: a restart shows the same order.
        open_page();
        QCOMPARE(rows().toLower(), order.toLower());
    }

    // Moving c to the top gives "cab", and the start times have to follow that order, not the
    // order in which the jobs were added.
    void worker_takes_jobs_in_the_new_order() {
        use_real_run("");
        const QList<QUuid> ids = fill("abc");
        select({2});
        _page->queue_actions->move_top->trigger();
        _page->start_button->click();
        // The order of waiting does not matter here, because the loop ends only when all three
        // have completed. The start times are read afterwards, when each job is sure to have one.
        for (const QUuid& id : ids)
            QTRY_COMPARE_WITH_TIMEOUT(_queue->get_job(id)->status, JobStatus::COMPLETED, 15000);
        const auto started = [this](const QUuid& id) { return *_queue->get_job(id)->started_at; };
        QVERIFY(started(ids[2]) < started(ids[0]));
        QVERIFY(started(ids[0]) < started(ids[1]));
        QTRY_VERIFY(!_page->runner->has_workers());
    }

    void delete_removes_the_selection_after_one_question_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // The selection is a, b and d, but b is running and cannot be removed, so the question speaks
    // of 2 jobs. A yes leaves "bc", a no leaves all four.
    void delete_removes_the_selection_after_one_question() {
        QFETCH(bool, confirmed);
        const QList<QUuid> ids = fill("abcD");
        _queue->update_job_status(ids[1], JobStatus::PROCESSING);
        select({0, 1, 3});
        QString asked;
        ModalAnswers answers;
        answers.then(answer_with(confirmed ? QMessageBox::Yes : QMessageBox::No, &asked));
        _page->queue_table->setFocus();
        QTest::keyClick(_page->queue_table, Qt::Key_Delete);
        QCOMPARE(asked, QStringLiteral("Remove Jobs|Remove 2 jobs from the queue?"));
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(rows(), confirmed ? QStringLiteral("bc") : QStringLiteral("abcd"));
        // Reopening shows that the stored queue agrees with the table. Names alone are compared,
        // since a job stored as running does not keep that status over a restart.
        open_page();
        QCOMPARE(rows(), confirmed ? QStringLiteral("bc") : QStringLiteral("abcd"));
    }

    // The only selected job is running, so nothing is left to remove. No answer is queued, and a
    // question would be counted as unexpected.
    void delete_with_only_a_running_job_selected_asks_nothing() {
        const QList<QUuid> ids = fill("a");
        _queue->update_job_status(ids[0], JobStatus::PROCESSING);
        select({0});
        ModalAnswers answers;
        _page->queue_table->setFocus();
        QTest::keyClick(_page->queue_table, Qt::Key_Delete);
        // Gives a dialog that was merely scheduled the chance to appear before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(rows(), QStringLiteral("a"));
    }

    // A lock left by a window that crashed on another computer: the page offers to take the
    // queue over, and does so only once the user says that window is gone.
    void take_over_queue_after_confirmation_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void take_over_queue_after_confirmation() {
        QFETCH(bool, confirmed);
        // Job a is stored before the lock is planted, so that the takeover has something to bring
        // back.
        fill("a");
        _page.reset();
        _queue.reset();
        {
            // Written while no queue manager of this test exists, so the file stands for a foreign
            // window. The block closes it before the page opens.
            QFile lock(queue_db() + ".lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("4242\nquillane\nfar-host\n0123456789abcdef0123456789abcdef\n\n");
        }
        open_page();
        // While another window holds the queue, the page offers the takeover, refuses to start and
        // shows an empty table, although job a is stored.
        QVERIFY(_page->take_over_button->isVisible());
        QVERIFY(!_page->start_button->isEnabled());
        QCOMPARE(rows(), QString());
        QString asked;
        ModalAnswers answers;
        answers.then(answer_with(confirmed ? QMessageBox::Yes : QMessageBox::No, &asked));
        _page->take_over_button->click();
        QVERIFY(asked.startsWith(QStringLiteral("Take Over Queue|Take the queue over only when")));
        QCOMPARE(answers.unexpected(), 0);
        // After a no, everything stays as it was: the button remains, the queue cannot start and
        // the table is still empty. After a yes, all four checks turn round together.
        QCOMPARE(_page->take_over_button->isVisible(), !confirmed);
        QCOMPARE(_page->start_button->isEnabled(), confirmed);
        QCOMPARE(_queue->runs_jobs(), confirmed);
        QCOMPARE(rows(), confirmed ? QStringLiteral("a") : QString());
        // init() removes queue.db but not the lock, so the test clears it away itself, once the
        // manager is gone. Otherwise the next test would open a locked queue.
        _page.reset();
        _queue.reset();
        QFile::remove(queue_db() + ".lock");
    }

    // The expected labels are the enabled entries in menu order. A label names a number only when
    // the command applies to more than one job: with one queued and one failed job selected it
    // says "Cancel" but "Remove 2 Jobs".
    void context_menu_fits_the_selection_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("enabled");
        // Enabled as soon as a queued job is selected, whatever its position: even the first row
        // is offered "Move Up".
        const QStringList moves{"Move to Top", "Move Up", "Move Down", "Move to Bottom"};
        // Cancel and View Details where the row's buttons offer them.
        QTest::newRow("one queued")
            << "aB" << QList<int>{0}
            << moves + QStringList{"Edit", "Retry All Failed", "Cancel", "Remove"};
        QTest::newRow("one failed")
            << "aB" << QList<int>{1}
            << QStringList{"View Details", "Edit", "Retry", "Retry All Failed", "Remove"};
        QTest::newRow("both") << "aB" << QList<int>{0, 1}
                              << moves + QStringList{"Retry", "Retry All Failed", "Cancel",
                                                     "Remove 2 Jobs"};
        QTest::newRow("two queued")
            << "ab" << QList<int>{0, 1} << moves + QStringList{"Cancel 2 Jobs", "Remove 2 Jobs"};
        QTest::newRow("nothing failed, nothing selected") << "ab" << QList<int>{} << QStringList{};
    }
    void context_menu_fits_the_selection() {
        QFETCH(QString, jobs);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, enabled);
        fill(jobs);
        select(selected);
        QTableView* table = _page->queue_table;
        // With nothing selected the point lies near the lower left corner, below the two rows.
        // Otherwise it lies on a selected row, so that opening the menu leaves the selection
        // alone, as checked further down.
        const QPoint at =
            selected.isEmpty()
                ? QPoint(5, table->viewport()->height() - 5)
                : table->visualRect(_page->queue_model->index(selected.last(), 1)).center();
        // Emits the signal directly in place of a right click. The handler has to return while its
        // menu is still open, since the test reads the entries next.
        emit table->customContextMenuRequested(at);
        QMenu* menu = _page->findChild<QMenu*>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QStringList shown;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                shown << action->text();
        QCOMPARE(shown, enabled);
        QCOMPARE(selected_rows(), selected);
        menu->close();
        // A closed menu must also be deleted, or the page would collect one for every right click.
        // The deletion may wait for the event loop, hence the polling.
        QTRY_VERIFY(!_page->findChild<QMenu*>());
    }

    // The menu acts on the selection, so a click on row 2 while rows 0 and 1 are selected must
    // first replace them; otherwise a command would hit jobs the user did not point at.
    void right_click_outside_the_selection_selects_that_row() {
        fill("abc");
        select({0, 1});
        QTableView* table = _page->queue_table;
        emit table->customContextMenuRequested(
            table->visualRect(_page->queue_model->index(2, 1)).center());
        QCOMPARE(selected_rows(), QList<int>{2});
        QMenu* menu = _page->findChild<QMenu*>();
        QVERIFY(menu);
        menu->close();
    }

    // Starts with a failed, b cancelled, c queued and d failed. Retrying b puts it at the end,
    // "acdb"; retrying the failed ones later puts a and d behind it, "cbad".
    void retry_puts_jobs_back_and_a_running_queue_takes_them() {
        // Slows the runs, so that c is still at work when the failed jobs are retried.
        use_real_run("line_delay_ms=2\n");
        const QList<QUuid> ids = fill("ABcD");
        _queue->update_job_status(ids[1], JobStatus::CANCELLED);
        select({1});
        _page->queue_actions->retry->trigger();
        QCOMPARE(rows(), QStringLiteral("acdb"));
        QCOMPARE(_queue->get_job(ids[1])->status, JobStatus::QUEUED);
        // A retried job must not keep the message of its earlier failure, and its row, now the
        // last, loses its details button too.
        QVERIFY(!_queue->get_job(ids[1])->error_message);
        QCOMPARE(_page->queue_model->index(3, JobTableModel::DETAILS)
                     .data(JobTableModel::BUTTON_ROLE)
                     .toString(),
                 QString());

        _page->start_button->click();
        // c is the first queued job in "acdb", because a has failed and is passed over.
        QTRY_COMPARE(_queue->get_job(ids[2])->status, JobStatus::PROCESSING);
        QVERIFY(_page->queue_actions->retry_all_failed->isEnabled());
        _page->queue_actions->retry_all_failed->trigger();
        QCOMPARE(rows(), QStringLiteral("cbad"));
        // Start was clicked once, before a and d were queued again, so their completion shows that
        // a running queue picks up jobs added to it.
        for (const QUuid& id : ids)
            QTRY_COMPARE_WITH_TIMEOUT(_queue->get_job(id)->status, JobStatus::COMPLETED, 20000);
        QVERIFY(!_page->queue_actions->retry_all_failed->isEnabled());
        QTRY_VERIFY(!_page->runner->has_workers());
    }
};

// Own main in place of QTEST_MAIN, because the tests need a QuillaneApplication and a working
// directory set before it is built. The test object is destroyed before the application, as its
// widgets require.
int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestQueueTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_queue_table.moc"
