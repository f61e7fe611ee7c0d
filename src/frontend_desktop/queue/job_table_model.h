#pragma once

#include "core/payloads/mux_job.h"
#include "core/queue/job_timing.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <vector>

namespace quillane {

// The queue as the output page shows it: one row per job, in queue order. Refilling it with the
// same jobs in the same order only repaints the rows that changed, and a progress update only
// its cell, so a large queue stays cheap to redraw; the same jobs in another order keep their
// selection. QUEUED rows can be dragged to another place: a drop asks for the move with
// move_requested and changes nothing itself.
class JobTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { STATUS, OUTPUT_FILE, PROGRESS, TIME, DETAILS, ACTIONS, COLUMN_COUNT };
    // Every cell of a row carries its job id under this role (the status cell as Qt's user data).
    static constexpr int JOB_ID_ROLE = Qt::UserRole;
    // The text of the button drawn in a cell; empty when the cell has none.
    static constexpr int BUTTON_ROLE = Qt::UserRole + 1;
    static constexpr int TOOLTIP_LINE_LENGTH = 60;
    static inline const QString JOB_IDS_MIME_TYPE =
        QStringLiteral("application/x-quillane-job-ids");

    explicit JobTableModel(QObject* parent = nullptr);

    // `confirming` holds the jobs whose Cancel button waits for its second click.
    void set_jobs(std::vector<JobSummary> jobs, const QSet<QUuid>& confirming);
    // Returns false when no row shows the job. The stage (what MP4Box is doing) is the
    // Progress cell's tooltip while the job runs.
    bool set_progress(const QUuid& job_id, double progress, const QString& stage = QString());
    // The job's row alone, from the job as the queue has it now; false when no row shows it.
    bool update_job(const JobSummary& job, bool confirming);
    // How many rows show a job in this status.
    int status_count(JobStatus status) const;
    // Repaints the Time cells of the jobs running now (their elapsed time and time left).
    void tick();
    // The jobs read from the stored queue at start. Progress is not stored, so a failed or
    // cancelled one among them shows no figure rather than a made-up 0.0%.
    void set_restored_jobs(const QSet<QUuid>& job_ids) { _restored = job_ids; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    QUuid job_id_at(int row) const { return _rows[size_t(row)].job_id; }
    JobStatus status_at(int row) const { return _rows[size_t(row)].status; }

signals:
    // The dragged jobs are to stand before the job now at `row` (rowCount(): at the end).
    void move_requested(const QList<QUuid>& job_ids, int row);

public:
    static QString progress_text(double progress);
    // What the Progress column shows for a job: 100.0% once completed, else its figure.
    QString progress_cell(JobStatus status, const QUuid& job_id, double progress) const;
    static QColor status_color(JobStatus status);

private:
    // Whether the row's Cancel button waits for its second click, with these jobs waiting.
    static bool waits(const JobSummary& row, const QSet<QUuid>& confirming) {
        return is_active_status(row.status) && confirming.contains(row.job_id);
    }
    QString button_text(const JobSummary& row, int column) const;
    // What assistive technology reads for every cell of a row: status, progress and the row's
    // buttons, with the keys that reach them (the buttons are painted, not widgets).
    QString accessible_description(const JobSummary& row) const;
    QString time_text(const JobSummary& row) const;
    // Notes which jobs were seen starting, and forgets those that ended.
    void track_running(const JobSummary& before, const JobSummary& after);
    void forget_ended_jobs();
    void index_rows(int from);
    // The same jobs in another order: rows move, selections and current cells with them.
    bool reorder_rows(std::vector<JobSummary>& rows);

    // One row per job, in queue order: the queue's summaries as they came, so that filling a
    // long table copies nothing.
    std::vector<JobSummary> _rows;
    // The jobs whose Cancel button waits for its second click.
    QSet<QUuid> _confirming;
    QHash<QUuid, int> _row_of;
    // Jobs seen going PROCESSING while the table was shown: only their time runs (one stored
    // as PROCESSING by an earlier run is not running at all).
    QHash<QUuid, ProgressRate> _running;
    // The last stage each running job reported.
    QHash<QUuid, QString> _stages;
    QElapsedTimer _clock;
    QSet<QUuid> _restored;
    void forget_retried(const std::vector<JobSummary>& jobs);
};

} // namespace quillane
