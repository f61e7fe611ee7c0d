#pragma once

#include "core/batch/batch_job.h"
#include "core/batch/sidecar_matching.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace quillane {

class BatchSubtitleFlags;

// One job per video of a drop, a folder or a command line: the videos in natural order, each
// with the tracks, chapters and output its job will hold and its state, the files that fit no
// video, and where the outputs go. The files are read off the interface thread, one video after
// another, while the dialog and the window stay usable; Cancel stops the reading. "Add N Jobs"
// hands the ticked ready rows over (jobs_accepted) and closes the dialog.
class BatchDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { TICK, VIDEO, AUDIO, SUBTITLES, CHAPTERS, TAGS, OUTPUT, STATE, COLUMN_COUNT };

    BatchDialog(const QStringList& paths, QWidget* parent = nullptr);
    ~BatchDialog() override;

    // Whether the files are still being read.
    bool is_reading() const { return _reading; }
    QTableWidget* table() const { return _table; }
    QListWidget* unmatched_list() const { return _unmatched; }
    QPushButton* add_button() const { return _add; }
    QPushButton* cancel_reading_button() const { return _cancel_reading; }
    QRadioButton* one_folder_choice() const { return _one_folder; }
    // The subtitle tracks of the selected row with their "Hearing impaired" boxes.
    BatchSubtitleFlags* subtitle_flags() const { return _subtitle_flags; }
    // Sends every output to this folder (as the folder choice does), or beside each video.
    void set_output_folder(const QString& folder);
    // The jobs "Add" would hand over now, in natural order, outputs set.
    std::vector<MuxJob> ticked_jobs() const;

signals:
    void jobs_accepted(std::vector<MuxJob> jobs);
    // The reading ended: every row is ready, refused, or not read after Cancel.
    void reading_finished();

private:
    struct Row {
        QString video;
        std::optional<BatchDraft> draft;
    };

    void _start_matching(const QStringList& paths);
    void _take_match(const BatchMatch& match);
    void _read_next();
    void _take_draft(const BatchDraft& draft);
    void _stop_reading(const QString& state_of_unread);
    void _cancel_clicked();
    void _choose_folder();
    void _update_row(int row);
    // The output column and state of every ready row, or of one.
    void _update_outputs();
    void _update_output(int row);
    bool _is_ticked(int row) const;
    int _ticked_count() const;
    void _update_summary();
    void _add_clicked();
    void _show_selected_subtitles();
    void _set_hearing_impaired(int track, bool on);
    // The row's output: in the chosen folder, named by the settings' name template; empty with
    // `problem` set when the template cannot name it.
    QString _output_of(const Row& row, QString* problem = nullptr) const;

    QLabel* _summary;
    QTableWidget* _table;
    QLabel* _unmatched_label;
    QListWidget* _unmatched;
    BatchSubtitleFlags* _subtitle_flags;
    QRadioButton* _beside_videos;
    QRadioButton* _one_folder;
    QLineEdit* _folder_field;
    QPushButton* _choose_folder_button;
    QProgressBar* _progress;
    QPushButton* _cancel_reading;
    QPushButton* _add;

    std::vector<Row> _rows;
    QList<VideoSidecars> _matches;
    int _next_row = 0;
    bool _reading = true;
    bool _cancelled = false;
    QString _output_folder;
    // Each output path with the video whose job writes it.
    QHash<QString, QString> _output_owners;
};

} // namespace quillane
