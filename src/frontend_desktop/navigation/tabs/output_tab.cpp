#include "frontend_desktop/navigation/tabs/output_tab.h"

#include "core/config.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/queue/desktop_queue_callback.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/queue/table_button_delegate.h"
#include "frontend_desktop/utils/desktop_notifier.h"
#include "frontend_desktop/utils/mp4box_locator.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/scrollable_error_dialog.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quillane {

namespace {
const QString START_TEXT = QStringLiteral("Start Queue");
const QString STOP_TEXT = QStringLiteral("Stop Queue");
const QString CLOSE_PENDING_TEXT =
    QStringLiteral("Closing when the running job ends - cancel it to close now");
const QString CLOSE_WITHDRAWN_TEXT = QStringLiteral("Closing withdrawn - the window stays open");
constexpr int CLOSE_WITHDRAWN_TIP_MS = 5000;
// Ctrl+Return and Ctrl+Enter on the keypad.
const QList<QKeySequence> ADD_SHORTCUTS{QKeySequence(Qt::CTRL | Qt::Key_Return),
                                        QKeySequence(Qt::CTRL | Qt::Key_Enter)};
const QString NOT_RUN_TEXT =
    QStringLiteral("Another Quillane window runs the queue; this one does not run jobs");
} // namespace

OutputTab::OutputTab(QWidget* main_window, QueueManager& queue_manager)
    : QWidget(main_window), main_window(main_window), queue_manager(queue_manager) {
    setObjectName(QStringLiteral("OutputTab"));
    const std::optional<QString> notice = queue_manager.enable_persistence();
    callback = std::make_unique<DesktopQueueCallback>(*this);
    auto* notifier = new DesktopNotifier(this);
    notify_finished = [notifier](const QString& summary, const QString& body) {
        notifier->notify(summary, body);
    };
    queue_manager.register_callback(callback.get());
    runner = new QueueRunner(
        queue_manager, [this] { return mp4box_path ? mp4box_path() : Conf().mp4box_path(); }, {},
        this);
    connect(runner, &QueueRunner::job_finished, this, &OutputTab::_count_finished_job);
    connect(runner, &QueueRunner::job_finished, this, &OutputTab::rebuild_table);
    connect(runner, &QueueRunner::job_failed, this, &OutputTab::_on_job_failed);
    connect(runner, &QueueRunner::ended, this, &OutputTab::_on_runner_ended);

    connect(&GSigs(), &GlobalSignals::video_generate_output_filepath, this,
            &OutputTab::_on_output_path_suggested);
    connect(&GSigs(), &GlobalSignals::tab_loaded, this, &OutputTab::_withdraw_pending_close);
    connect(&GSigs(), &GlobalSignals::pages_input_replaced, this, &OutputTab::_end_edit);
    connect(this, &OutputTab::_job_added_signal, this, &OutputTab::_on_job_added_ui);
    connect(this, &OutputTab::_job_status_changed_signal, this,
            &OutputTab::_on_job_status_changed_ui);
    connect(this, &OutputTab::_job_progress_signal, this, &OutputTab::_on_job_progress_ui);
    // Queued also from the user interface thread: the dialog must not open inside the queue
    // operation that failed (the add handler, a cancel), but once that has returned.
    connect(this, &OutputTab::_save_failed_signal, this, &OutputTab::_on_save_failed_ui,
            Qt::QueuedConnection);
    connect(this, &OutputTab::_queue_reordered_signal, this, &OutputTab::rebuild_table);

    _build_layout();
    reset_check_box->setChecked(Conf().output_add_and_clear());
    // Only now, so that taking the stored setting writes nothing.
    connect(reset_check_box, &QCheckBox::toggled, this, &OutputTab::_on_reset_check_changed);
    rebuild_table();
    // What failed and cancelled jobs reached was lost with the last run. Read off the rows
    // just filled: a second copy of a long queue would double the page's first open.
    QSet<QUuid> restored;
    for (int row = 0; row < queue_model->rowCount(); ++row) {
        const JobStatus status = queue_model->status_at(row);
        if (status == JobStatus::FAILED || status == JobStatus::CANCELLED)
            restored.insert(queue_model->job_id_at(row));
    }
    queue_model->set_restored_jobs(restored);
    if (!queue_manager.runs_jobs()) {
        start_button->setEnabled(false);
        start_button->setToolTip(NOT_RUN_TEXT);
    }

    if (auto* window = qobject_cast<MainWindow*>(main_window); window && notice)
        window->show_after_start(queue_manager.runs_jobs() ? QStringLiteral("Queue Error")
                                                           : QStringLiteral("Queue In Use"),
                                 *notice);
}

OutputTab::~OutputTab() {
    _shut_down();
}

void OutputTab::_build_layout() {
    output_field = new QPlainTextEdit(this);
    output_field->setReadOnly(true);
    output_field->setPlaceholderText(QStringLiteral("Select output file..."));
    output_field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    output_field->setAccessibleName(QStringLiteral("Output file"));

    browse_button = new DNDPushButton(this);
    browse_button->setCursor(Qt::PointingHandCursor);
    browse_button->setToolTip(QStringLiteral("Browse for output file"));
    browse_button->setAccessibleName(browse_button->toolTip());
    IconThemeSwap().register_widget(browse_button, QStringLiteral("ph.file-arrow-up"),
                                    QSize(24, 24));
    connect(browse_button, &QPushButton::clicked, this, &OutputTab::_on_browse_clicked);
    // Ctrl+O opens the page's file dialog, as on the input pages.
    auto* browse_shortcut = new QShortcut(QKeySequence::Open, this);
    connect(browse_shortcut, &QShortcut::activated, browse_button, &QPushButton::click);

    reset_check_box = new QCheckBox(QStringLiteral("Reset Tabs on Add"), this);
    reset_check_box->setToolTip(
        QStringLiteral("Add current job to queue and resets tabs automatically"));
    add_button = new QPushButton(QStringLiteral("Add to Queue"), this);
    add_button->setToolTip(QStringLiteral("Add the job to the queue (%1)")
                               .arg(ADD_SHORTCUTS.first().toString(QKeySequence::NativeText)));
    connect(add_button, &QPushButton::clicked, this, &OutputTab::_on_add_clicked);
    // Only while the page is shown: a shortcut of a hidden widget does not fire.
    for (const QKeySequence& keys : ADD_SHORTCUTS) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, add_button, &QPushButton::click);
    }
    clear_button = new QPushButton(QStringLiteral("Clear Completed"), this);
    connect(clear_button, &QPushButton::clicked, this, [this] {
        queue_manager.clear_completed();
        rebuild_table();
    });
    start_button = new QPushButton(START_TEXT, this);
    start_button->setCheckable(true);
    connect(start_button, &QPushButton::clicked, this, &OutputTab::_on_start_clicked);

    queue_model = new JobTableModel(this);
    // The running jobs' elapsed time and time left.
    auto* clock = new QTimer(this);
    clock->setInterval(TIME_TICK_MS);
    connect(clock, &QTimer::timeout, queue_model, &JobTableModel::tick);
    clock->start();
    queue_table = new QTableView(this);
    queue_table->setModel(queue_model);
    queue_table->setAccessibleName(QStringLiteral("Queue"));
    // One stop in the Tab order: the arrows move between the cells.
    queue_table->setTabKeyNavigation(false);
    queue_table->setFrameShape(QFrame::Box);
    queue_table->setFrameShadow(QFrame::Sunken);
    queue_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    queue_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    queue_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Reachable with Tab, so its buttons can be pressed from the keyboard.
    queue_table->setFocusPolicy(Qt::StrongFocus);
    // One line per job; the full path is in the tooltip.
    queue_table->setWordWrap(false);
    queue_table->setTextElideMode(Qt::ElideMiddle);
    queue_table->horizontalHeader()->setSectionResizeMode(JobTableModel::OUTPUT_FILE,
                                                          QHeaderView::Stretch);
    auto* buttons = new TableButtonDelegate(queue_table, JobTableModel::BUTTON_ROLE);
    queue_table->setItemDelegate(buttons);
    connect(buttons, &TableButtonDelegate::clicked, this, &OutputTab::_on_table_button);
    _build_queue_actions();

    counters_label = new QLabel(QStringLiteral("Queue: 0 jobs | 0 queued | 0 processing"), this);
    progress_bar = new QProgressBar(this);
    progress_bar->setValue(0);
    progress_bar->setFormat(QStringLiteral("Completed: %v/%m (%p%)"));
    progress_bar->setAccessibleName(QStringLiteral("Completed jobs"));

    auto* output_row = new QHBoxLayout;
    output_row->addWidget(output_field);
    output_row->addWidget(browse_button, 0, Qt::AlignTop);

    auto* controls = new QGridLayout;
    controls->addWidget(reset_check_box, 0, 0);
    controls->addWidget(add_button, 1, 0);
    controls->addWidget(clear_button, 0, 2);
    controls->addWidget(start_button, 1, 2);
    _build_take_over();
    controls->addWidget(take_over_button, 1, 1, Qt::AlignRight);
    controls->setColumnStretch(1, 1);

    auto* status_row = new QHBoxLayout;
    status_row->addWidget(counters_label);
    status_row->addWidget(progress_bar, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(output_row, 1);
    layout->addWidget(build_h_line(QMargins(1, 1, 1, 1)));
    layout->addLayout(controls);
    layout->addWidget(queue_table, 10);
    layout->addLayout(status_row);
    layout->addStretch();
    // Tab reads the controls row by row, as the page is read.
    set_tab_order({output_field, browse_button, reset_check_box, clear_button, add_button,
                   start_button, queue_table});
}

void OutputTab::rebuild_table() {
    QSet<QUuid> confirming;
    for (auto it = cancel_timers.cbegin(); it != cancel_timers.cend(); ++it)
        confirming.insert(it.key());
    queue_model->set_jobs(queue_manager.get_job_summaries(), confirming);
    _update_counters();
}

void OutputTab::_update_counters() {
    const int total = queue_model->rowCount();
    counters_label->setText(QStringLiteral("Queue: %1 jobs | %2 queued | %3 processing")
                                .arg(total)
                                .arg(queue_model->status_count(JobStatus::QUEUED))
                                .arg(queue_model->status_count(JobStatus::PROCESSING)));
    progress_bar->setMaximum(total > 0 ? total : 100);
    progress_bar->setValue(total > 0 ? queue_model->status_count(JobStatus::COMPLETED) : 0);
    _update_queue_actions();
}

void OutputTab::_on_job_added_ui() {
    rebuild_table();
}

void OutputTab::_on_job_status_changed_ui(const QUuid& job_id) {
    // Nothing but this job changed: with a long queue, redoing its row alone keeps a status
    // change as quick as with a short one.
    const std::optional<MuxJob> job = queue_manager.get_job(job_id);
    if (job && queue_model->update_job(JobSummary::of(*job), cancel_timers.contains(job_id))) {
        _update_counters();
        return;
    }
    rebuild_table();
}

void OutputTab::_on_job_progress_ui(const QUuid& job_id, double progress, const QString& stage) {
    queue_model->set_progress(job_id, progress, stage);
}

void OutputTab::_on_save_failed_ui(const QString& message) {
    present_error(QStringLiteral("Queue Not Saved"), message, window());
}

void OutputTab::_on_start_clicked(bool checked) {
    if (!checked) {
        stop_queue();
        return;
    }
    _start_queue();
}

void OutputTab::_start_queue() {
    if (!queue_manager.runs_jobs()) {
        start_button->setChecked(false);
        emit GSigs().main_window_update_status_tip(NOT_RUN_TEXT, FAILURE_TIP_MS);
        return;
    }
    if (queue_manager.get_queued_jobs().empty()) {
        start_button->setChecked(false);
        return;
    }
    // Asked once here, rather than failing every queued job one after another. A source of the
    // page's own reports through the engine.
    if (!mp4box_path) {
        start_button->setChecked(false);
        if (!mp4box_found_or_located(window()))
            return;
    }
    _withdraw_pending_close();
    _run_completed = 0;
    _run_failed = 0;
    _start_runner();
}

void OutputTab::start_queue_unattended() {
    if (runner->is_started())
        return;
    _withdraw_pending_close();
    _run_completed = 0;
    _run_failed = 0;
    _start_runner();
}

void OutputTab::_start_runner() {
    start_button->setText(STOP_TEXT);
    start_button->setChecked(true);
    runner->start();
}

bool OutputTab::is_running() const {
    return runner->is_started();
}

void OutputTab::stop_queue() {
    start_button->setText(START_TEXT);
    start_button->setChecked(false);
    if (!runner->is_started())
        return;
    runner->stop();
    // The running jobs may go on in the background; their ends are still counted.
    runner->wait(STOP_WAIT_MS);
    rebuild_table();
}

void OutputTab::_on_runner_ended(bool ran_out) {
    // A Start since the last worker ended has the queue running again, a Stop unchecked the
    // button: either way there is nothing to announce.
    if (ran_out && !runner->is_started() && start_button->isChecked()) {
        // A job added after the workers last looked keeps the queue going.
        if (!queue_manager.get_queued_jobs().empty()) {
            _start_runner();
        } else {
            stop_queue();
            _announce_queue_finished();
        }
    }
    rebuild_table();
    if (_close_pending && !_workers_running()) {
        // Through the event loop: the close must not run inside this worker's signal.
        QWidget* target = window();
        QMetaObject::invokeMethod(
            target, [target] { target->close(); }, Qt::QueuedConnection);
    }
}

void OutputTab::_count_finished_job(const QUuid& job_id) {
    const std::optional<JobStatus> status = queue_manager.get_job_status(job_id);
    _run_completed += status == JobStatus::COMPLETED;
    _run_failed += status == JobStatus::FAILED;
}

void OutputTab::_announce_queue_finished() {
    // Cancelled jobs alone are no news: whoever cancelled them is at the window.
    if (_run_completed + _run_failed == 0 || !Conf().output_notify_finished() || !notify_finished)
        return;
    const QString completed = _run_completed == 1
                                  ? QStringLiteral("1 job completed")
                                  : QStringLiteral("%1 jobs completed").arg(_run_completed);
    notify_finished(QStringLiteral("Queue finished"),
                    QStringLiteral("%1, %2 failed").arg(completed).arg(_run_failed));
    _run_completed = 0;
    _run_failed = 0;
}

void OutputTab::_on_job_failed(const QUuid&, const QString& error) {
    ++_run_failed; // the worker recorded it
    emit GSigs().main_window_update_status_tip(
        QStringLiteral("Job failed: %1... (see details/logs)").arg(error.left(FAILURE_TIP_LENGTH)),
        FAILURE_TIP_MS);
    rebuild_table();
}

void OutputTab::_on_table_button(const QModelIndex& index) {
    const QUuid job_id = index.data(JobTableModel::JOB_ID_ROLE).toUuid();
    const QString button = index.data(JobTableModel::BUTTON_ROLE).toString();
    if (index.column() == JobTableModel::DETAILS)
        _show_details(job_id);
    else if (button == QLatin1String("Remove"))
        _remove_job(job_id);
    else
        _on_cancel_clicked(job_id);
}

void OutputTab::_on_cancel_clicked(const QUuid& job_id) {
    if (QTimer* pending = cancel_timers.take(job_id)) {
        pending->stop();
        pending->deleteLater();
        _cancel_job(job_id);
        return;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(CANCEL_CONFIRM_MS);
    connect(timer, &QTimer::timeout, this, [this, job_id, timer] {
        if (cancel_timers.value(job_id) == timer)
            cancel_timers.remove(job_id);
        timer->deleteLater();
        rebuild_table();
    });
    cancel_timers.insert(job_id, timer);
    timer->start();
    rebuild_table();
}

void OutputTab::_cancel_job(const QUuid& job_id) {
    // Also a job of a worker finishing after Stop.
    runner->cancel_job(job_id);
    rebuild_table();
}

void OutputTab::_remove_job(const QUuid& job_id) {
    // A job a worker took since the button was drawn runs on and stays.
    queue_manager.remove_if_not_processing(job_id);
    rebuild_table();
}

void OutputTab::_show_details(const QUuid& job_id) {
    const std::optional<MuxJob> job = queue_manager.get_job(job_id);
    if (!job || !job->error_message || job->error_message->isEmpty())
        return;
    ScrollableErrorDialog dialog(
        *job->error_message,
        QStringLiteral("Job Error Details - %1").arg(QFileInfo(job->output_file).fileName()), 85,
        this);
    dialog.exec();
}

void OutputTab::_stop_all_workers() {
    runner->stop();
    start_button->setText(START_TEXT);
    start_button->setChecked(false);
}

void OutputTab::_shut_down() {
    _stop_all_workers();
    runner->wait();
    // Only now: no worker thread can call the listener any more.
    queue_manager.unregister_callback(callback.get());
}

bool OutputTab::_workers_running() const {
    return runner->has_workers();
}

void OutputTab::closeEvent(QCloseEvent* event) {
    if (!_workers_running()) {
        _close_pending = false;
        _shut_down();
        QWidget::closeEvent(event);
        return;
    }
    // Waiting here would freeze the window for the whole run, and for ever on a hung MP4Box;
    // instead the queue stops and the window closes once the running job has ended.
    _stop_all_workers();
    _close_pending = true;
    emit GSigs().main_window_update_status_tip(CLOSE_PENDING_TEXT, 0);
    // Other news must not hide why the window is still there.
    if (auto* main = qobject_cast<MainWindow*>(main_window))
        main->hold_status_tip(CLOSE_PENDING_TEXT);
    event->ignore();
}

void OutputTab::_withdraw_pending_close() {
    if (!_close_pending)
        return;
    _close_pending = false;
    if (auto* main = qobject_cast<MainWindow*>(main_window))
        main->release_status_tip();
    emit GSigs().main_window_update_status_tip(CLOSE_WITHDRAWN_TEXT, CLOSE_WITHDRAWN_TIP_MS);
}

} // namespace quillane
