#pragma once

#include "core/payloads/mux_job.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <vector>

namespace quillane {

// The queue as the output page shows it: one row per job, in queue order. Refilling it with the
// same jobs in the same order only repaints the rows that changed, and a progress update only
// its cell, so a large queue stays cheap to redraw.
class JobTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { STATUS, OUTPUT_FILE, PROGRESS, DETAILS, ACTIONS, COLUMN_COUNT };
    // Every cell of a row carries its job id under this role (the status cell as Qt's user data).
    static constexpr int JOB_ID_ROLE = Qt::UserRole;
    // The text of the button drawn in a cell; empty when the cell has none.
    static constexpr int BUTTON_ROLE = Qt::UserRole + 1;
    static constexpr int TOOLTIP_LINE_LENGTH = 60;

    using QAbstractTableModel::QAbstractTableModel;

    // `confirming` holds the jobs whose Cancel button waits for its second click.
    void set_jobs(const std::vector<MuxJob>& jobs, const QSet<QUuid>& confirming);
    // Returns false when no row shows the job.
    bool set_progress(const QUuid& job_id, double progress);
    // The job's row alone, from the job as the queue has it now; false when no row shows it.
    bool update_job(const MuxJob& job, bool confirming);
    // How many rows show a job in this status.
    int status_count(JobStatus status) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString progress_text(double progress);
    static QColor status_color(JobStatus status);

private:
    struct Row {
        QUuid job_id;
        JobStatus status;
        QString output_file;
        double progress;
        bool has_error_message;
        bool confirming;
        bool operator==(const Row&) const = default;
    };

    static Row row_of(const MuxJob& job, bool confirming);
    QString button_text(const Row& row, int column) const;
    void index_rows(int from);

    std::vector<Row> _rows;
    QHash<QUuid, int> _row_of;
};

} // namespace quillane
