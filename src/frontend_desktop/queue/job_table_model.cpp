/*
 * Keeps the queue's job summaries as table rows and reports changes to the view with as narrow a
 * model signal as fits. set_jobs compares a new list with _rows and chooses between repainting,
 * appending, reordering and a full reset, while update_job and set_progress find one row through
 * _row_of. _row_of therefore has to match _rows after every change of rows. Jobs seen starting get
 * a ProgressRate in _running, fed by set_progress and read by time_text, both against _clock. A
 * drop changes no row here: it emits move_requested, and the table follows when it is refilled.
 */
#include "frontend_desktop/queue/job_table_model.h"

#include <QColor>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace quillane {

namespace {
const QStringList HEADER_LABELS{QStringLiteral("Status"),   QStringLiteral("Output File"),
                                QStringLiteral("Progress"), QStringLiteral("Time"),
                                QStringLiteral("Details"),  QStringLiteral("Actions")};

// A restored failed or cancelled job's figure, which was not stored.
const QString NO_PROGRESS = QStringLiteral("\u2013");

// The full path in pieces of a fixed length, one a line.
QString wrapped_path(const QString& path, int line_length) {
    // With a line length of 60, a path of 130 characters gives lines of 60, 60 and 10, since mid
    // stops at the end of the string. An empty path gives an empty text.
    QStringList lines;
    for (qsizetype at = 0; at < path.size(); at += line_length)
        lines << path.mid(at, line_length);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString JobTableModel::progress_text(double progress) {
    return QString::number(progress, 'f', 1) + QLatin1Char('%');
}

// A completed job reads 100.0% whatever figure is passed in, as a restored one has none stored.
// The dash is kept for restored jobs that failed or were cancelled; one that failed during this
// run still shows how far it got.
QString JobTableModel::progress_cell(JobStatus status, const QUuid& job_id, double progress) const {
    if (status == JobStatus::COMPLETED)
        return progress_text(100.0);
    const bool ended = status == JobStatus::FAILED || status == JobStatus::CANCELLED;
    if (ended && _restored.contains(job_id))
        return NO_PROGRESS;
    return progress_text(progress);
}

QColor JobTableModel::status_color(JobStatus status) {
    // There is no default case, so a compiler can warn when a new status lacks a colour. The
    // fallback after the switch is an invalid QColor.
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
    return {};
}

JobTableModel::JobTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // Started once and not restarted here: progress samples and time-left estimates are both
    // measured from this moment and are comparable only for that reason.
    _clock.start();
}

void JobTableModel::forget_ended_jobs() {
    // Drops jobs whose row is gone or no longer PROCESSING. It reads _rows and _row_of, so callers
    // run it after both hold the new list. The key is used for _stages before erase makes the
    // iterator invalid.
    for (auto it = _running.begin(); it != _running.end();) {
        const auto row = _row_of.constFind(it.key());
        if (row == _row_of.constEnd() || _rows[size_t(*row)].status != JobStatus::PROCESSING) {
            _stages.remove(it.key());
            it = _running.erase(it);
        } else
            ++it;
    }
}

// Callers pass the old row before overwriting it, because a start shows only as a change from
// another status to PROCESSING. A job already tracked keeps the samples it has gathered.
void JobTableModel::track_running(const JobSummary& before, const JobSummary& after) {
    if (after.status != JobStatus::PROCESSING) {
        _running.remove(after.job_id);
        _stages.remove(after.job_id);
    } else if (before.status != JobStatus::PROCESSING && !_running.contains(after.job_id))
        _running.insert(after.job_id, ProgressRate());
}

void JobTableModel::tick() {
    for (auto it = _running.cbegin(); it != _running.cend(); ++it) {
        const auto row = _row_of.constFind(it.key());
        if (row == _row_of.constEnd())
            continue;
        const QModelIndex cell = index(*row, TIME);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

// Elapsed time is taken from the wall clock, as started_at is a date and time, while the time left
// uses _clock, which stamped the samples. A PROCESSING job missing from _running shows nothing,
// and a finished one needs both its start and its end.
QString JobTableModel::time_text(const JobSummary& row) const {
    if (!row.started_at)
        return {};
    if (row.status == JobStatus::PROCESSING) {
        const auto running = _running.constFind(row.job_id);
        if (running == _running.constEnd())
            return {};
        const QString elapsed =
            duration_text(seconds_between(*row.started_at, LocalDateTime::now()));
        const std::optional<qint64> left = running->seconds_left(_clock.elapsed());
        return left ? QStringLiteral("%1 (%2 left)").arg(elapsed, duration_text(*left)) : elapsed;
    }
    if (row.completed_at && is_finished_status(row.status))
        return duration_text(seconds_between(*row.started_at, *row.completed_at));
    return {};
}

void JobTableModel::forget_retried(const std::vector<JobSummary>& jobs) {
    // A retried job runs again: from then on its figure is this run's.
    if (_restored.isEmpty())
        return;
    for (const JobSummary& job : jobs)
        if (is_active_status(job.status))
            _restored.remove(job.job_id);
}

void JobTableModel::set_jobs(std::vector<JobSummary> jobs, const QSet<QUuid>& confirming) {
    forget_retried(jobs);
    // The former set is kept because a first click on Cancel changes the button's text but not the
    // JobSummary; comparing the row under both sets is what reveals it.
    const QSet<QUuid> was_confirming = std::exchange(_confirming, confirming);
    // The size test comes first, so std::equal cannot read past the end of jobs. From rows [A, B],
    // a new list [A, B, C] keeps its rows, [B, A] goes to reorder_rows, and [A] ends in a reset.
    // An empty table counts as kept and takes the insert path.
    const bool keeps_rows =
        jobs.size() >= _rows.size() &&
        std::equal(_rows.begin(), _rows.end(), jobs.begin(),
                   [](const JobSummary& a, const JobSummary& b) { return a.job_id == b.job_id; });
    if (!keeps_rows) {
        // reorder_rows moves the list out only once it is sure to succeed, so after false jobs is
        // still whole for the reset.
        if (reorder_rows(jobs))
            return;
        beginResetModel();
        _rows = std::move(jobs);
        // index_rows only adds or overwrites entries, so ids of removed jobs have to be cleared
        // out first.
        _row_of.clear();
        index_rows(0);
        forget_ended_jobs();
        endResetModel();
        return;
    }

    // The same jobs first (perhaps with new ones behind them): repaint only what changed.
    const int kept = int(_rows.size());
    int first_changed = -1;
    int last_changed = -1;
    for (int i = 0; i < kept; ++i) {
        JobSummary& row = _rows[size_t(i)];
        JobSummary& job = jobs[size_t(i)];
        if (row == job && waits(row, was_confirming) == waits(job, _confirming))
            continue;
        track_running(row, job);
        // This leaves jobs[i] moved from; the code below uses only the elements from kept onwards.
        row = std::move(job);
        first_changed = first_changed < 0 ? i : first_changed;
        last_changed = i;
    }
    // One signal spans the first to the last changed row: changes in rows 2 and 5 repaint 2 to 5.
    if (first_changed >= 0)
        emit dataChanged(index(first_changed, 0), index(last_changed, COLUMN_COUNT - 1));
    if (jobs.size() > size_t(kept)) {
        // The last row is inclusive: with 3 rows kept and 5 jobs, rows 3 and 4 are inserted.
        // Earlier rows do not shift, so indexing from kept is enough.
        beginInsertRows({}, kept, int(jobs.size()) - 1);
        if (kept == 0)
            _rows = std::move(jobs);
        else
            _rows.insert(_rows.end(), std::make_move_iterator(jobs.begin() + kept),
                         std::make_move_iterator(jobs.end()));
        index_rows(kept);
        endInsertRows();
    }
}

// Equal size and every id already known mean the same set of jobs, given that ids are unique.
// Anything else returns false with nothing changed.
bool JobTableModel::reorder_rows(std::vector<JobSummary>& rows) {
    if (rows.size() != _rows.size())
        return false;
    QHash<QUuid, int> new_row_of;
    new_row_of.reserve(qsizetype(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!_row_of.contains(rows[size_t(i)].job_id))
            return false;
        new_row_of.insert(rows[size_t(i)].job_id, i);
    }
    // This has to be emitted before persistentIndexList is read, since views and selection models
    // may create persistent indexes in response to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Old rows are still needed here to turn a position into a job id, so _rows is replaced only
    // afterwards. When [A, B] becomes [B, A], an index on A moves from row 0 to row 1 and keeps
    // its column.
    for (const QModelIndex& old : from)
        to << index(new_row_of.value(_rows[size_t(old.row())].job_id), old.column());
    _rows = std::move(rows);
    _row_of = std::move(new_row_of);
    forget_ended_jobs();
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void JobTableModel::index_rows(int from) {
    _row_of.reserve(qsizetype(_rows.size()));
    for (int i = from; i < int(_rows.size()); ++i)
        _row_of.insert(_rows[size_t(i)].job_id, i);
}

bool JobTableModel::set_progress(const QUuid& job_id, double progress, const QString& stage) {
    const auto found = _row_of.constFind(job_id);
    if (found == _row_of.constEnd())
        return false;
    JobSummary& row = _rows[size_t(*found)];
    // A sample is recorded even when the figure has not moved, so the rate also learns of
    // standstill. An empty stage leaves the last one reported in place.
    if (const auto running = _running.find(job_id); running != _running.end()) {
        running->add(_clock.elapsed(), progress);
        if (!stage.isEmpty())
            _stages.insert(job_id, stage);
    }
    // Repeated figures cause no repaint. The Time cell is not signalled here; tick does that.
    if (row.progress != progress) {
        row.progress = progress;
        const QModelIndex cell = index(*found, PROGRESS);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return true;
}

bool JobTableModel::update_job(const JobSummary& job, bool confirming) {
    forget_retried({job});
    const auto found = _row_of.constFind(job.job_id);
    if (found == _row_of.constEnd())
        return false;
    JobSummary& row = _rows[size_t(*found)];
    // Has to be read before _confirming is altered below, or a change in the Cancel button alone
    // would go unnoticed.
    const bool waited = waits(row, _confirming);
    if (confirming)
        _confirming.insert(job.job_id);
    else
        _confirming.remove(job.job_id);
    if (!(row == job) || waited != waits(job, _confirming)) {
        track_running(row, job);
        row = job;
        emit dataChanged(index(*found, 0), index(*found, COLUMN_COUNT - 1));
    }
    return true;
}

int JobTableModel::status_count(JobStatus status) const {
    return int(std::count_if(_rows.begin(), _rows.end(),
                             [status](const JobSummary& row) { return row.status == status; }));
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(_rows.size());
}

int JobTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// The one source of button texts for BUTTON_ROLE and both accessibility roles, so what is drawn
// and what is read aloud agree. Every job has an action, while details appear only for a failed or
// cancelled job with an error message.
QString JobTableModel::button_text(const JobSummary& row, int column) const {
    if (column == DETAILS) {
        const bool has_details =
            row.status == JobStatus::FAILED || row.status == JobStatus::CANCELLED;
        return has_details && row.has_error_message ? QStringLiteral("View Details") : QString();
    }
    if (column == ACTIONS) {
        if (!is_active_status(row.status))
            return QStringLiteral("Remove");
        return waits(row, _confirming) ? QStringLiteral("Confirm?") : QStringLiteral("Cancel");
    }
    return {};
}

QString JobTableModel::accessible_description(const JobSummary& row) const {
    QStringList buttons;
    for (int column : {DETAILS, ACTIONS})
        if (const QString text = button_text(row, column); !text.isEmpty())
            buttons << text;
    // The dash means little when read aloud, so words replace it.
    QString progress = progress_cell(row.status, row.job_id, row.progress);
    if (progress == NO_PROGRESS)
        progress = QStringLiteral("progress not known");
    return QStringLiteral("%1, %2. Buttons: %3; Enter on a button presses it, the menu key or "
                          "Shift+F10 opens the job's menu.")
        .arg(job_status_name(row.status), progress, buttons.join(QStringLiteral(", ")));
}

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const JobSummary& row = _rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == STATUS)
            return job_status_name(row.status);
        if (column == OUTPUT_FILE)
            return QFileInfo(row.output_file).fileName();
        if (column == PROGRESS)
            return progress_cell(row.status, row.job_id, row.progress);
        if (column == TIME)
            return time_text(row);
        // The Details and Actions columns have no display text; theirs is offered under
        // BUTTON_ROLE.
        return {};
    case JOB_ID_ROLE:
        return row.job_id;
    case BUTTON_ROLE:
        return button_text(row, column);
    case Qt::AccessibleTextRole:
        // A button cell reads as its button; the others as their text.
        if (const QString text = button_text(row, column); !text.isEmpty())
            return text;
        return {};
    case Qt::AccessibleDescriptionRole:
        return accessible_description(row);
    case Qt::ToolTipRole:
        if (column == OUTPUT_FILE)
            return wrapped_path(row.output_file, TOOLTIP_LINE_LENGTH);
        // The stage is offered only while the job runs.
        if (column == PROGRESS && row.status == JobStatus::PROCESSING)
            return _stages.value(row.job_id);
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
        // Cast to int because Qt expects a plain number for this role, not an enum type of its
        // own.
        if (column == STATUS || column == PROGRESS || column == TIME)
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
    // Row numbers and the other roles are left to Qt's defaults.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags JobTableModel::flags(const QModelIndex& index) const {
    // Drops land between rows, never on one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() < int(_rows.size()) && _rows[size_t(index.row())].status == JobStatus::QUEUED)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList JobTableModel::mimeTypes() const {
    return {JOB_IDS_MIME_TYPE};
}

QMimeData* JobTableModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row can contribute an index for each of its cells, so rows are collected once.
    // Sorting makes the ids travel in table order, whatever order they were selected in.
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (int row : rows)
        ids << _rows[size_t(row)].job_id.toString(QUuid::WithoutBraces);
    // Qt's drag code takes ownership of the returned object. The ids are written one a line
    // without braces, the form dropMimeData splits and parses.
    auto* data = new QMimeData;
    data->setData(JOB_IDS_MIME_TYPE, ids.join(QLatin1Char('\n')).toUtf8());
    return data;
}

Qt::DropActions JobTableModel::supportedDropActions() const {
    return Qt::MoveAction;
}

bool JobTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                 const QModelIndex& parent) {
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(JOB_IDS_MIME_TYPE))
        return false;
    // Qt passes -1 when the drop is not between rows: on a cell it then means before that cell's
    // row, on empty space the end of the table.
    if (row < 0)
        row = parent.isValid() ? parent.row() : rowCount();
    QList<QUuid> ids;
    for (const QByteArray& text : data->data(JOB_IDS_MIME_TYPE).split('\n')) {
        const QUuid id = QUuid::fromString(QLatin1String(text));
        // Text that does not parse gives a null id and is skipped; if none remains, the drop is
        // refused.
        if (!id.isNull())
            ids << id;
    }
    if (ids.isEmpty())
        return false;
    // The queue decides what moves; its listener then refills the table. Returning true lets
    // the view try to remove the dragged rows, which this model refuses (removeRows).
    emit move_requested(ids, row);
    return true;
}

} // namespace quillane
