/*
 * Turns a set of dropped paths into mux jobs that the user can look over, tick and hand on. A
 * worker first matches the paths to videos, then one worker at a time drafts the job of the next
 * video; each result comes back through a signal, fills its table row and starts the next reading.
 * The matches, the rows and the table share one index, and `_next_row` marks the boundary between
 * read and unread. Outputs are worked out separately from the drafts, so a change of folder can
 * redo them without reading any file again.
 */
#include "frontend_desktop/widgets/batch_dialog.h"

#include "core/batch/batch_text.h"
#include "core/batch/folder_sidecars.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/media/media_info.h"
#include "core/prefill/output_path.h"
#include "core/tags/tags_summary.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/widgets/batch_subtitle_flags.h"
#include "frontend_desktop/widgets/track_table.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The workers deliver their results as a QVariant, from which the handlers take these two types
// back by value.
Q_DECLARE_METATYPE(quillane::BatchMatch)
Q_DECLARE_METATYPE(quillane::BatchDraft)

namespace quillane {

namespace {
// Caps the list in the overwrite question, so that a large batch does not make the message box
// taller than the screen.
constexpr int LISTED_EXISTING_OUTPUTS = 10;

const QString NOT_READ = QStringLiteral("Not read");

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

// Reduces the media information to its report, which gives a function of the shape draft_batch_job
// takes as its reader.
MediaInfoReport read_report(const QString& path) {
    return get_media_info(path).report;
}

// Builds a tooltip with one input file per line; it works for audio and subtitle states alike
// because it needs just their `input_file`.
template <class State> QString files_of(const std::vector<State>& states) {
    QStringList files;
    for (const State& state : states)
        files << QDir::toNativeSeparators(state.input_file);
    return files.join(QLatin1Char('\n'));
}

// Creates the cell on first use and reuses it afterwards, so rows can be refreshed repeatedly.
// Without a tip of its own the cell shows its text as the tooltip, which keeps text cut off by a
// narrow column readable.
void set_cell(QTableWidget* table, int row, int column, const QString& text,
              const QString& tip = {}) {
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell) {
        cell = track_cell(text);
        table->setItem(row, column, cell);
    }
    cell->setText(text);
    cell->setToolTip(tip.isEmpty() ? text : tip);
}
} // namespace

BatchDialog::BatchDialog(const QStringList& paths, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Batch"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    _summary = new QLabel(QStringLiteral("Looking for videos..."), this);
    _summary->setWordWrap(true);

    _table = build_track_table({QString(), QStringLiteral("Video"), QStringLiteral("Audio"),
                                QStringLiteral("Subtitles"), QStringLiteral("Chapters"),
                                QStringLiteral("Tags"), QStringLiteral("Output"),
                                QStringLiteral("State")},
                               this);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setAccessibleName(QStringLiteral("Videos"));
    QHeaderView* header = _table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(TICK, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    // The first pair is spelled out because the element type of the braced list is deduced from
    // it; the others follow that type.
    for (const auto& [column, width] : {std::pair{VIDEO, 170},
                                        {AUDIO, 260},
                                        {SUBTITLES, 220},
                                        {CHAPTERS, 70},
                                        {TAGS, 220},
                                        {OUTPUT, 190}})
        _table->setColumnWidth(column, width);
    // Filling any cell raises this signal as well, so the column is checked to recount when a tick
    // cell changes and not for every text written.
    connect(_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == TICK)
            _update_summary();
    });

    _unmatched_label = new QLabel(QStringLiteral("Files that fit no video (left out):"), this);
    _unmatched = new QListWidget(this);
    _unmatched->setMaximumHeight(90);
    _unmatched_label->setBuddy(_unmatched);
    _unmatched->setAccessibleName(_unmatched_label->text());
    _unmatched_label->hide();
    _unmatched->hide();

    _subtitle_flags = new BatchSubtitleFlags(this);
    connect(_subtitle_flags, &BatchSubtitleFlags::hearing_impaired_changed, this,
            &BatchDialog::_set_hearing_impaired);
    connect(_table, &QTableWidget::itemSelectionChanged, this,
            &BatchDialog::_show_selected_subtitles);

    _beside_videos = new QRadioButton(QStringLiteral("Outputs beside each video"), this);
    _beside_videos->setChecked(true);
    _one_folder = new QRadioButton(QStringLiteral("All outputs in one folder:"), this);
    _folder_field = new QLineEdit(this);
    _folder_field->setReadOnly(true);
    _folder_field->setPlaceholderText(QStringLiteral("Choose a folder..."));
    _folder_field->setAccessibleName(QStringLiteral("Output folder"));
    _choose_folder_button = new QPushButton(QStringLiteral("Choose..."), this);
    connect(_choose_folder_button, &QPushButton::clicked, this, &BatchDialog::_choose_folder);
    // `toggled` also fires when code checks the button. The nested set_output_folder() call then
    // finds the button already checked, which raises no further signal, so the recursion ends
    // there.
    connect(_beside_videos, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            set_output_folder(QString());
    });
    // `clicked` is raised by the user and not by setChecked(), so set_output_folder() can check
    // this button without opening the folder dialog.
    connect(_one_folder, &QRadioButton::clicked, this, [this] {
        if (_output_folder.isEmpty())
            _choose_folder();
    });
    auto* output_row = new QHBoxLayout;
    output_row->addWidget(_beside_videos);
    output_row->addSpacing(12);
    output_row->addWidget(_one_folder);
    output_row->addWidget(_folder_field, 1);
    output_row->addWidget(_choose_folder_button);

    _progress = new QProgressBar(this);
    // An empty range shows a busy bar until _take_match() knows how many videos there are.
    _progress->setRange(0, 0);
    _progress->setAccessibleName(QStringLiteral("Reading progress"));
    _cancel_reading = new QPushButton(QStringLiteral("Cancel Reading"), this);
    connect(_cancel_reading, &QPushButton::clicked, this, &BatchDialog::_cancel_clicked);
    auto* progress_row = new QHBoxLayout;
    progress_row->addWidget(_progress, 1);
    progress_row->addWidget(_cancel_reading);

    auto* buttons = new QDialogButtonBox(this);
    _add = buttons->addButton(QStringLiteral("Add 0 Jobs"), QDialogButtonBox::AcceptRole);
    _add->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close);
    connect(_add, &QPushButton::clicked, this, &BatchDialog::_add_clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_summary);
    layout->addWidget(_table, 1);
    layout->addWidget(_subtitle_flags);
    layout->addWidget(_unmatched_label);
    layout->addWidget(_unmatched);
    layout->addLayout(output_row);
    layout->addLayout(progress_row);
    layout->addWidget(buttons);
    resize(1280, 560);

    // Comes last because the handlers of the worker use the widgets built above.
    _start_matching(paths);
}

BatchDialog::~BatchDialog() {
    // The table outlives the rows (children go last) and reports its selection as it goes.
    disconnect(_table, nullptr, this, nullptr);
}

void BatchDialog::_start_matching(const QStringList& paths) {
    // Listing a large or slow folder must not hold up the window either.
    auto* worker = new GeneralWorker(this, [paths] { return match_dropped_paths(paths); });
    connect(worker, &GeneralWorker::job_finished, this,
            [this](const QVariant& result) { _take_match(result.value<BatchMatch>()); });
    connect(worker, &GeneralWorker::job_failed, this, [this](const QString& message) {
        _summary->setText(QStringLiteral("The files could not be listed: %1").arg(message));
        _stop_reading(NOT_READ);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

// Builds a row for each matched video and then starts the reading. Table row, `_rows` entry and
// `_matches` entry are created in the same order, and later code relies on one index fitting all
// three.
void BatchDialog::_take_match(const BatchMatch& match) {
    _matches = match.videos;
    _table->setRowCount(int(_matches.size()));
    _rows.clear();
    for (const VideoSidecars& video : std::as_const(_matches)) {
        const int row = int(_rows.size());
        _rows.push_back({.video = video.video, .draft = std::nullopt});
        auto* tick = new QTableWidgetItem;
        // Without ItemIsEnabled the box cannot be ticked yet; _update_output() enables it once the
        // row has a job and a usable output.
        tick->setFlags(Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        // The tick column has no text: its cell is named for assistive technology.
        tick->setData(Qt::AccessibleTextRole,
                      QStringLiteral("Add the job of %1").arg(file_name(video.video)));
        _table->setItem(row, TICK, tick);
        set_cell(_table, row, VIDEO, file_name(video.video), QDir::toNativeSeparators(video.video));
        set_cell(_table, row, STATE, QStringLiteral("Waiting"));
    }
    for (const UnmatchedSidecar& file : match.unmatched)
        _unmatched->addItem(unmatched_text(file));
    _unmatched_label->setVisible(!match.unmatched.isEmpty());
    _unmatched->setVisible(!match.unmatched.isEmpty());
    // _stop_reading() has already run in this case, but there were no rows then for it to mark.
    if (!_reading) {
        // Cancelled while the folders were listed.
        for (int row = 0; row < int(_rows.size()); ++row)
            set_cell(_table, row, STATE, NOT_READ);
        _update_summary();
        return;
    }
    if (_matches.isEmpty()) {
        _summary->setText(QStringLiteral("No video files were found in what was dropped."));
        _stop_reading(NOT_READ);
        return;
    }
    _progress->setRange(0, int(_matches.size()));
    _progress->setValue(0);
    _update_summary();
    _read_next();
}

// Starts the reading of one video and returns at once. _take_draft() calls it again after each
// result, so the files are read one after another until `_next_row` reaches the number of matches.
void BatchDialog::_read_next() {
    if (!_reading)
        return;
    if (_next_row >= int(_matches.size())) {
        _stop_reading(NOT_READ);
        return;
    }
    // A copy, which the job captures by value, so the worker thread does not touch `_matches`.
    const VideoSidecars match = _matches[_next_row];
    set_cell(_table, _next_row, STATE, QStringLiteral("Reading..."));
    auto* worker =
        new GeneralWorker(this, [match] { return draft_batch_job(match, &read_report); });
    connect(worker, &GeneralWorker::job_finished, this,
            [this](const QVariant& result) { _take_draft(result.value<BatchDraft>()); });
    // A failed reading becomes a draft without a job. It takes the normal path through
    // _take_draft(), so the row shows the message and the reading goes on with the next video.
    connect(worker, &GeneralWorker::job_failed, this,
            [this, video = match.video](const QString& message) {
                _take_draft(BatchDraft{.video = video, .job = std::nullopt, .problem = message});
            });
    // Each video gets a new worker; deleting it when its thread ends keeps finished ones from
    // piling up during a long batch.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void BatchDialog::_take_draft(const BatchDraft& draft) {
    // A draft that arrives after Cancel belongs to a row already marked as not read.
    if (!_reading || _next_row >= int(_rows.size()) || _rows[_next_row].video != draft.video)
        return;
    // The draft is stored first because the calls below read it from the row. `_next_row` moves on
    // after them, as they still need the index of this video.
    _rows[size_t(_next_row)].draft = draft;
    _update_row(_next_row);
    // The user may have selected this row while it was waiting, and no selection signal comes now
    // that its tracks are known.
    if (_table->currentRow() == _next_row)
        _show_selected_subtitles();
    _update_output(_next_row);
    ++_next_row;
    _progress->setValue(_next_row);
    _update_summary();
    _read_next();
}

// Ends the reading, whether it is complete, cancelled or failed. Rows before `_next_row` keep
// their state: with 5 videos and `_next_row` at 3, rows 3 and 4 are marked. A worker still busy
// with row 3 is not interrupted; _take_draft() drops its result because `_reading` is false.
void BatchDialog::_stop_reading(const QString& state_of_unread) {
    _reading = false;
    for (int row = _next_row; row < int(_rows.size()); ++row)
        set_cell(_table, row, STATE, state_of_unread);
    _progress->hide();
    _cancel_reading->hide();
    _update_summary();
    emit reading_finished();
}

void BatchDialog::_cancel_clicked() {
    if (!_reading)
        return;
    LOG().info(QStringLiteral("Batch reading cancelled after %1 of %2 videos")
                   .arg(_next_row)
                   .arg(_rows.size()),
               LogSource::FE);
    _stop_reading(NOT_READ);
}

void BatchDialog::_choose_folder() {
    // The dialog opens at the folder chosen before, or else at the last path used in the program,
    // if there is one.
    const QString start =
        _output_folder.isEmpty() ? context().last_used_path.value_or(QString()) : _output_folder;
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"), start);
    if (chosen.isEmpty()) {
        // Backing out with no folder chosen would leave "one folder" checked without a folder, so
        // the choice returns to the outputs beside each video. A folder chosen earlier stays in
        // force.
        if (_output_folder.isEmpty())
            _beside_videos->setChecked(true);
        return;
    }
    set_output_folder(chosen);
}

// An empty folder means beside each video. The member is set before the button is checked, because
// checking `_beside_videos` can call this method again, and before the outputs are worked out from
// it.
void BatchDialog::set_output_folder(const QString& folder) {
    _output_folder = folder;
    _folder_field->setText(QDir::toNativeSeparators(folder));
    (folder.isEmpty() ? _beside_videos : _one_folder)->setChecked(true);
    _update_outputs();
}

QString BatchDialog::_output_of(const Row& row, QString* problem) const {
    // Without a job or without tags the path is worked out with a null tags pointer, so callers
    // may ask for any row.
    const MuxJob* job = row.draft && row.draft->job ? &*row.draft->job : nullptr;
    return batch_output_path(row.video, job && job->tags ? &*job->tags : nullptr, _output_folder,
                             Conf().output_name(), problem);
}

void BatchDialog::_update_outputs() {
    // Claims made under the previous folder no longer hold. Starting from none, the rows claim
    // their paths in order, so the lowest row keeps a path that several share.
    _output_owners.clear();
    for (int index = 0; index < int(_rows.size()); ++index)
        _update_output(index);
    _update_summary();
}

// Works out the output path of a row with a job, and from it whether the row may be ticked and
// what its state says. Rows without a job keep the state that _update_row() or the reading gave
// them.
void BatchDialog::_update_output(int index) {
    const Row& row = _rows[size_t(index)];
    if (!row.draft || !row.draft->job)
        return;
    QString name_problem;
    const QString output = _output_of(row, &name_problem);
    if (!name_problem.isEmpty()) {
        // The settings' name template cannot name this video (a field it has no value for).
        _table->item(index, TICK)->setCheckState(Qt::Unchecked);
        _table->item(index, TICK)->setFlags(Qt::NoItemFlags);
        set_cell(_table, index, OUTPUT, QString());
        set_cell(_table, index, STATE, QStringLiteral("Error: %1").arg(name_problem));
        return;
    }
    // Two jobs writing one file would overwrite each other: the later row is refused.
    const auto earlier = _output_owners.constFind(output);
    // A claim by the same video is no clash, so a row can be updated twice. If rows 0 and 2 both
    // lead to /out/a.mp4, row 0 owns the path and row 2 is refused with the name of the video in
    // row 0.
    const bool shared = earlier != _output_owners.cend() && *earlier != row.video;
    if (!shared)
        _output_owners.insert(output, row.video);
    // The output is set on a copy, as input_that_is_the_output() needs a complete job while the
    // draft stays independent of the chosen folder.
    MuxJob job = *row.draft->job;
    job.output_file = output;
    const QString own_output = input_that_is_the_output(job);
    QTableWidgetItem* tick = _table->item(index, TICK);
    if (shared || !own_output.isEmpty()) {
        tick->setCheckState(Qt::Unchecked);
        tick->setFlags(Qt::NoItemFlags);
    } else if (!(tick->flags() & Qt::ItemIsEnabled)) {
        // Just a box that was disabled is ticked here. A ready row that the user unticked is
        // already enabled, so it stays unticked when the folder changes.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Checked);
    }
    set_cell(_table, index, OUTPUT, file_name(output), QDir::toNativeSeparators(output));
    // An existing file does not bar the row from being ticked; _add_clicked() asks about it before
    // the jobs are handed over.
    QString state = QFileInfo::exists(output) ? QStringLiteral("Ready, output exists")
                                              : QStringLiteral("Ready");
    if (shared)
        state = QStringLiteral("Same output as %1").arg(file_name(*earlier));
    else if (!own_output.isEmpty())
        state = QStringLiteral("Error: %1").arg(reads_its_output_problem(own_output));
    set_cell(_table, index, STATE, state);
}

// Fills the cells that depend on the draft alone; the output cell and the state of a row with a
// job belong to _update_output(). Runs again when a subtitle flag changes, so the text has to come
// from the draft each time.
void BatchDialog::_update_row(int index) {
    const Row& row = _rows[size_t(index)];
    if (!row.draft)
        return;
    if (!row.draft->job) {
        // No flags at all means the box cannot be ticked, and _update_output() returns early for a
        // row without a job, so it stays that way.
        _table->item(index, TICK)->setFlags(Qt::NoItemFlags);
        set_cell(_table, index, STATE, QStringLiteral("Error: %1").arg(row.draft->problem));
        return;
    }
    const MuxJob& job = *row.draft->job;
    QStringList audio;
    for (const AudioState& track : job.audio_tracks)
        audio << track_text(track.language, track.title, track.default_, false);
    QStringList subtitles;
    for (const SubtitleState& track : job.subtitle_tracks)
        subtitles << track_text(track.language, track.title, track.default_, track.forced,
                                track.hearing_impaired);
    set_cell(_table, index, AUDIO, audio.join(QStringLiteral("; ")), files_of(job.audio_tracks));
    set_cell(_table, index, SUBTITLES, subtitles.join(QStringLiteral("; ")),
             files_of(job.subtitle_tracks));
    set_cell(_table, index, CHAPTERS,
             job.chapters && job.chapters->has_chapters() ? QStringLiteral("Yes")
                                                          : QStringLiteral("No"));
    set_cell(_table, index, TAGS, job.tags ? tags_summary(*job.tags) : QString(),
             job.tags ? QDir::toNativeSeparators(job.tags->cover_path) : QString());
}

// Recounts everything from the rows instead of keeping counters. With 5 videos, 2 drafted, 1
// refused and `_next_row` at 3, the text is "5 videos: 2 ready, 1 with an error, reading 4 of 5."
void BatchDialog::_update_summary() {
    int ready = 0;
    int refused = 0;
    for (const Row& row : _rows) {
        if (row.draft && row.draft->job)
            ++ready;
        else if (row.draft)
            ++refused;
    }
    const int ticked = _ticked_count();
    // With no rows the label is left alone, so the message about an empty drop or a failed listing
    // stays visible.
    if (!_rows.empty()) {
        QString text = QStringLiteral("%1 videos: %2 ready").arg(_rows.size()).arg(ready);
        if (refused > 0)
            text += QStringLiteral(", %1 with an error").arg(refused);
        if (_reading)
            text += QStringLiteral(", reading %1 of %2").arg(_next_row + 1).arg(_rows.size());
        _summary->setText(text + QLatin1Char('.'));
    }
    _add->setText(ticked == 1 ? QStringLiteral("Add 1 Job")
                              : QStringLiteral("Add %1 Jobs").arg(ticked));
    _add->setEnabled(ticked > 0);
}

// The enabled flag counts as well as the check mark, since a row refused for its output still has
// a job in its draft.
bool BatchDialog::_is_ticked(int index) const {
    const Row& row = _rows[size_t(index)];
    const QTableWidgetItem* tick = _table->item(index, TICK);
    return row.draft && row.draft->job && tick && (tick->flags() & Qt::ItemIsEnabled) &&
           tick->checkState() == Qt::Checked;
}

// Uses the same test as ticked_jobs(), so the number on the button agrees with the jobs handed
// over.
int BatchDialog::_ticked_count() const {
    int count = 0;
    for (int index = 0; index < int(_rows.size()); ++index)
        count += _is_ticked(index) ? 1 : 0;
    return count;
}

std::vector<MuxJob> BatchDialog::ticked_jobs() const {
    std::vector<MuxJob> jobs;
    for (int index = 0; index < int(_rows.size()); ++index) {
        if (!_is_ticked(index))
            continue;
        const Row& row = _rows[size_t(index)];
        // The job is copied and its output worked out anew, because the draft itself holds no path
        // for the chosen folder. The dialog can therefore be asked for its jobs repeatedly.
        MuxJob job = *row.draft->job;
        job.output_file = _output_of(row);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Collects the ticked jobs, asks once about all outputs that already exist, and then hands over
// what is left. Up to the signal nothing in the dialog changes, so every early return leaves the
// rows and ticks as they were.
void BatchDialog::_add_clicked() {
    std::vector<MuxJob> jobs = ticked_jobs();
    QStringList existing;
    for (const MuxJob& job : jobs)
        if (QFileInfo::exists(job.output_file))
            existing << QDir::toNativeSeparators(job.output_file);
    if (!existing.isEmpty()) {
        // With 12 existing files the box names the first 10 and adds "... and 2 more"; with
        // exactly 10 there is no extra line.
        QStringList listed = existing.mid(0, LISTED_EXISTING_OUTPUTS);
        if (existing.size() > LISTED_EXISTING_OUTPUTS)
            listed
                << QStringLiteral("... and %1 more").arg(existing.size() - LISTED_EXISTING_OUTPUTS);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Output Files Exist"),
                        QStringLiteral("%1 of the output files already exist:\n\n%2\n\n"
                                       "Do you want to overwrite them?")
                            .arg(existing.size())
                            .arg(listed.join(QLatin1Char('\n'))),
                        QMessageBox::NoButton, this);
        QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::YesRole);
        QPushButton* leave_out =
            box.addButton(QStringLiteral("Leave Those Out"), QMessageBox::NoRole);
        box.addButton(QMessageBox::Cancel);
        // Pressing Enter without reading must not overwrite files, so the default is the choice
        // that spares them.
        box.setDefaultButton(leave_out);
        exec_enabled(box);
        if (box.clickedButton() == leave_out) {
            std::erase_if(jobs,
                          [](const MuxJob& job) { return QFileInfo::exists(job.output_file); });
        } else if (box.clickedButton() != overwrite) {
            // Cancel, or closing the box, returns to the dialog.
            return;
        }
    }
    // Leaving out the existing files can remove every job; the dialog then stays open instead of
    // closing with nothing added.
    if (jobs.empty())
        return;
    emit jobs_accepted(std::move(jobs));
    accept();
}

// Shows the tracks of the current row, or passes an empty list, which hides the panel, when no row
// is current (index -1) or the row has no job.
void BatchDialog::_show_selected_subtitles() {
    const int index = _table->currentRow();
    const bool ready = index >= 0 && index < int(_rows.size()) && _rows[size_t(index)].draft &&
                       _rows[size_t(index)].draft->job;
    if (!ready) {
        _subtitle_flags->show_tracks(QString(), {});
        return;
    }
    const Row& row = _rows[size_t(index)];
    _subtitle_flags->show_tracks(row.video, row.draft->job->subtitle_tracks);
}

// Writes the flag into the draft, from which ticked_jobs() copies, so it reaches the job. `track`
// is a position in the row's subtitle list, the same order in which show_tracks() received it.
void BatchDialog::_set_hearing_impaired(int track, bool on) {
    const int index = _table->currentRow();
    if (index < 0 || index >= int(_rows.size()) || !_rows[size_t(index)].draft ||
        !_rows[size_t(index)].draft->job)
        return;
    std::vector<SubtitleState>& tracks = _rows[size_t(index)].draft->job->subtitle_tracks;
    if (track < 0 || track >= int(tracks.size()))
        return;
    tracks[size_t(track)].hearing_impaired = on;
    // Refreshes the table row but not the flags panel: rebuilding that would delete the checkbox
    // whose signal is still being handled.
    _update_row(index);
}

} // namespace quillane
