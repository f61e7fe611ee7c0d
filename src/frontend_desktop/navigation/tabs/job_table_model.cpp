/*
 * Keeps a compact copy of the job list as table rows and tells views precisely what changed.
 * set_jobs takes the whole list and picks the mildest update that fits, while update_job and
 * set_progress touch a single row, found through a map from job id to row number. That map must
 * match the row order, so each change to the set of rows also updates it. Views read everything
 * through data(), including the button texts and job ids under custom roles.
 */
#include "frontend_desktop/navigation/tabs/job_table_model.h"

#include <QColor>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace quillane {

namespace {
// Indexed by column number, so the order must match the column constants and the length
// COLUMN_COUNT.
const QStringList HEADER_LABELS{QStringLiteral("Status"), QStringLiteral("Output File"),
                                QStringLiteral("Progress"), QStringLiteral("Details"),
                                QStringLiteral("Actions")};

// The full path in pieces of a fixed length, one a line.
QString wrapped_path(const QString& path, int line_length) {
    // With a line length of 10, a path of 25 characters becomes lines of 10, 10 and 5. The length
    // must be above zero, or the loop would not advance.
    QStringList lines;
    for (qsizetype at = 0; at < path.size(); at += line_length)
        lines << path.mid(at, line_length);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString JobTableModel::progress_text(double progress) {
    return QString::number(progress, 'f', 1) + QLatin1Char('%');
}

QColor JobTableModel::status_color(JobStatus status) {
    switch (status) {
    case JobStatus::PROCESSING:
        return {144, 238, 144};
    case JobStatus::QUEUED:
        return {255, 255, 153};
    case JobStatus::CANCELLED:
        return {255, 182, 193};
    case JobStatus::COMPLETED:
        return {173, 216, 230};
    case JobStatus::FAILED:
        return {255, 99, 71};
    }
    // Reached only for a value outside the cases above; an invalid colour is returned.
    return {};
}

// Reduces the error message to a flag, as the table needs only to know whether there is one. The
// confirming mark survives only on an active job, so one that ends while waiting for the second
// click goes straight to "Remove".
JobTableModel::Row JobTableModel::row_of(const MuxJob& job, bool confirming) {
    return {job.job_id,
            job.status,
            job.output_file,
            job.progress,
            job.error_message && !job.error_message->isEmpty(),
            confirming && is_active_status(job.status)};
}

void JobTableModel::set_jobs(const std::vector<MuxJob>& jobs, const QSet<QUuid>& confirming) {
    std::vector<Row> rows;
    rows.reserve(jobs.size());
    for (const MuxJob& job : jobs)
        rows.push_back(row_of(job, confirming.contains(job.job_id)));

    // True when the old ids are an unbroken start of the new list: A, B to A, B, C keeps the rows,
    // while A, B to B or to B, A does not. The size test comes first so that std::equal cannot
    // read past the end of the shorter new list. An empty table also passes, and its first jobs
    // are plain insertions.
    const bool keeps_rows =
        rows.size() >= _rows.size() &&
        std::equal(_rows.begin(), _rows.end(), rows.begin(),
                   [](const Row& a, const Row& b) { return a.job_id == b.job_id; });
    if (!keeps_rows) {
        beginResetModel();
        _rows = std::move(rows);
        // Cleared before refilling, or the ids of jobs that are gone would still lead to rows.
        _row_of.clear();
        index_rows(0);
        endResetModel();
        return;
    }

    // The same jobs first (perhaps with new ones behind them): repaint only what changed.
    const int kept = int(_rows.size());
    // One signal spans the first to the last changed row: if rows 1 and 4 differ, rows 1 to 4 are
    // repainted.
    int first_changed = -1;
    int last_changed = -1;
    for (int i = 0; i < kept; ++i) {
        if (_rows[size_t(i)] == rows[size_t(i)])
            continue;
        _rows[size_t(i)] = rows[size_t(i)];
        first_changed = first_changed < 0 ? i : first_changed;
        last_changed = i;
    }
    if (first_changed >= 0)
        emit dataChanged(index(first_changed, 0), index(last_changed, COLUMN_COUNT - 1));
    if (rows.size() > size_t(kept)) {
        // Qt needs the announcement before the rows are added, with an inclusive last row: going
        // from 3 rows to 5 announces 3 to 4. The map is extended before endInsertRows, so a slot
        // reacting to the insertion already finds the new jobs.
        beginInsertRows({}, kept, int(rows.size()) - 1);
        _rows.insert(_rows.end(), std::make_move_iterator(rows.begin() + kept),
                     std::make_move_iterator(rows.end()));
        index_rows(kept);
        endInsertRows();
    }
}

// Rows before the given one keep their numbers, so appending indexes only the new tail.
void JobTableModel::index_rows(int from) {
    for (int i = from; i < int(_rows.size()); ++i)
        _row_of.insert(_rows[size_t(i)].job_id, i);
}

// Returns false only for a job not in the table; an unchanged value still returns true but emits
// nothing. Just the text of one cell is announced.
bool JobTableModel::set_progress(const QUuid& job_id, double progress) {
    const auto found = _row_of.constFind(job_id);
    if (found == _row_of.constEnd())
        return false;
    Row& row = _rows[size_t(*found)];
    if (row.progress != progress) {
        row.progress = progress;
        const QModelIndex cell = index(*found, PROGRESS);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return true;
}

bool JobTableModel::update_job(const MuxJob& job, bool confirming) {
    const auto found = _row_of.constFind(job.job_id);
    if (found == _row_of.constEnd())
        return false;
    Row updated = row_of(job, confirming);
    Row& row = _rows[size_t(*found)];
    if (!(row == updated)) {
        row = std::move(updated);
        // The whole row is announced, since a new status alters the colour and the buttons as well
        // as the text.
        emit dataChanged(index(*found, 0), index(*found, COLUMN_COUNT - 1));
    }
    return true;
}

int JobTableModel::status_count(JobStatus status) const {
    return int(std::count_if(_rows.begin(), _rows.end(),
                             [status](const Row& row) { return row.status == status; }));
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no children, so a valid parent must give 0 here and in columnCount.
    return parent.isValid() ? 0 : int(_rows.size());
}

int JobTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// An empty text stands for no button in that cell. A failed or cancelled job without a message
// therefore has no details button.
QString JobTableModel::button_text(const Row& row, int column) const {
    if (column == DETAILS) {
        const bool has_details =
            row.status == JobStatus::FAILED || row.status == JobStatus::CANCELLED;
        return has_details && row.has_error_message ? QStringLiteral("View Details") : QString();
    }
    if (column == ACTIONS) {
        if (!is_active_status(row.status))
            return QStringLiteral("Remove");
        return row.confirming ? QStringLiteral("Confirm?") : QStringLiteral("Cancel");
    }
    return {};
}

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const Row& row = _rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == STATUS)
            return job_status_name(row.status);
        if (column == OUTPUT_FILE)
            return QFileInfo(row.output_file).fileName();
        if (column == PROGRESS)
            return progress_text(row.progress);
        return {};
    case JOB_ID_ROLE:
        return row.job_id;
    case BUTTON_ROLE:
        return button_text(row, column);
    case Qt::ToolTipRole:
        if (column == OUTPUT_FILE)
            return wrapped_path(row.output_file, TOOLTIP_LINE_LENGTH);
        return {};
    case Qt::BackgroundRole:
        if (column == STATUS)
            return status_color(row.status);
        return {};
    case Qt::ForegroundRole:
        // The status colours are light: dark text keeps them readable in a dark colour scheme.
        if (column == STATUS)
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        if (column == STATUS || column == PROGRESS)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < COLUMN_COUNT)
        return HEADER_LABELS[section];
    // Vertical headers end up here too, and Qt's default numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags JobTableModel::flags(const QModelIndex& index) const {
    // Cells are enabled but not selectable or editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace quillane
