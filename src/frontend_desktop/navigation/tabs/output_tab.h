#pragma once

#include "core/mux/video_muxer.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_runner.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace quillane {

class DNDPushButton;
class DesktopQueueCallback;
class JobTableModel;
class QueueActions;

// The queue page: shows the job queue as a table, runs it through the queue runner, cancels,
// removes and clears jobs and shows the error details of failed ones. It also carries the controls
// with which a new job is put together (output field, browse, "Reset Tabs on Add", "Add to Queue").
class OutputTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int CANCEL_CONFIRM_MS = 3000;
    static constexpr int STOP_WAIT_MS = 2500;
    static constexpr int FAILURE_TIP_MS = 5000;
    static constexpr int FAILURE_TIP_LENGTH = 75;
    static constexpr int TIME_TICK_MS = 1000;

    // Attaches persistence to the queue, so the stored jobs show at once.
    explicit OutputTab(QWidget* main_window,
                       QueueManager& queue_manager = QueueManager::instance());
    // Stops and waits for every worker: the last resort when the application ends unclosed.
    ~OutputTab() override;

    QWidget* const main_window;
    QueueManager& queue_manager;
    std::unique_ptr<DesktopQueueCallback> callback;
    QHash<QUuid, QTimer*> cancel_timers;
    // Where the workers' engines find MP4Box; empty means the settings' mp4box_path, which
    // Start Queue looks for first (and asks for when it cannot be found).
    VideoMuxer::PathSource mp4box_path;
    // How "Queue finished" reaches the user when the queue has run out of jobs (unless the
    // settings turn it off); by default a desktop notification. Tests replace it.
    std::function<void(const QString& summary, const QString& body)> notify_finished;
    // Runs the queued jobs, as many at once as the settings say. Its engines read
    // mp4box_path when a job starts.
    QueueRunner* runner;
    // Whether the queue is started: the runner takes jobs.
    bool is_running() const;

    QPlainTextEdit* output_field;
    // Takes no drops: it is given no file types.
    DNDPushButton* browse_button;
    QCheckBox* reset_check_box;
    QPushButton* add_button;
    QPushButton* clear_button;
    QPushButton* start_button;
    // Shown while another window's lock keeps the queue file (output_tab_take_over.cpp).
    QPushButton* take_over_button;
    QTableView* queue_table;
    JobTableModel* queue_model;
    QLabel* counters_label;
    QProgressBar* progress_bar;
    // The table's context menu and keys (output_tab_queue_actions.cpp).
    QueueActions* queue_actions;

    void rebuild_table();
    void stop_queue();
    // Starts the queue as Start Queue does, without a question (MP4Box has been found): for
    // quillane-cli's run, which follows it.
    void start_queue_unattended();
    // A batch's jobs, queued in their order in one store transaction; then, as after "Add to
    // Queue", the queue starts when the settings ask for it.
    void add_batch_jobs(std::vector<MuxJob> jobs);

signals:
    // Emitted by the queue listener, possibly on the worker thread.
    void _job_added_signal(const QUuid& job_id);
    void _job_status_changed_signal(const QUuid& job_id);
    void _job_progress_signal(const QUuid& job_id, double progress, const QString& message);
    void _save_failed_signal(const QString& message);
    void _queue_reordered_signal();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _on_job_added_ui();
    void _on_job_status_changed_ui(const QUuid& job_id);
    void _on_job_progress_ui(const QUuid& job_id, double progress, const QString& message);
    void _on_save_failed_ui(const QString& message);
    void _on_start_clicked(bool checked);
    void _on_job_failed(const QUuid& job_id, const QString& error);
    void _on_table_button(const QModelIndex& index);
    // Job assembly (output_tab_assembly.cpp).
    void _on_output_path_suggested(const QString& file_path);
    void _on_reset_check_changed(bool checked);
    void _on_browse_clicked();
    void _on_add_clicked();

private:
    void _build_layout();
    // The counters label and the progress bar, from the table's rows.
    void _update_counters();
    // Starts the queue from the stopped state when it has QUEUED jobs.
    void _start_queue();
    void _start_runner();
    void _count_finished_job(const QUuid& job_id);
    void _announce_queue_finished();
    // What the queue did since it was last started, for "Queue finished".
    int _run_completed = 0;
    int _run_failed = 0;
    void _on_runner_ended(bool ran_out);
    void _on_cancel_clicked(const QUuid& job_id);
    void _cancel_job(const QUuid& job_id);
    void _remove_job(const QUuid& job_id);
    void _show_details(const QUuid& job_id);
    // Asks the runner to stop after the running jobs and shows the queue as stopped.
    void _stop_all_workers();
    void _shut_down();
    bool _workers_running() const;
    // Set while a close waits for the running jobs; the last worker to end closes the window.
    bool _close_pending = false;
    // A user who goes on working (starts the queue, takes a file, adds a job) keeps the window.
    void _withdraw_pending_close();
    // The input pages' part of a job: false, with the refusal shown, when the job cannot be built.
    bool _collect_inputs(MuxJob& job);
    // The selected jobs (output_tab_queue_actions.cpp).
    enum class Move { Top, Up, Down, Bottom };
    void _build_queue_actions();
    // The selected rows, in queue order.
    QList<int> _selected_rows() const;
    void _show_queue_menu(const QPoint& position);
    void _update_queue_actions();
    void _move_selected(Move move);
    void _remove_selected();
    // Taking the queue over from a window that is gone (output_tab_take_over.cpp).
    void _build_take_over();
    void _on_take_over_clicked();
    void _retry_selected();
    // The selected QUEUED and PROCESSING jobs, after one question.
    void _cancel_selected();
    void _retry_all_failed();
    // Editing a job (output_tab_edit.cpp).
    bool _pages_hold_input() const;
    void _edit_selected();
    void _replace_edited_job(const QUuid& added);
    // The pages no longer hold the edited job: the next Add is a job of its own.
    void _end_edit();
    // The job whose edited form the next "Add to Queue" puts in its place.
    std::optional<QUuid> _editing_job;
    void _reset_input_pages();
};

} // namespace quillane
