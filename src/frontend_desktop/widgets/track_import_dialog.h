#pragma once

#include "core/media/media_info_report.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QTableWidget;

namespace quillane {

// What the user chose to take over from a video file. Track IDs as the report gives them (absent
// when a track has none), in table order.
struct TrackImportSelection {
    QList<std::optional<int>> video;
    QList<std::optional<int>> audio;
    QList<std::optional<int>> subtitle;
    bool chapters = false;
    // Ticked rows, the chapters row included.
    int imported_track_count = 0;

    bool operator==(const TrackImportSelection&) const = default;
};

// Lets the user tick which tracks of a file (and its chapters) to import. Built from a report
// already read; the caller shows it modally.
class TrackImportDialog : public QDialog {
    Q_OBJECT
public:
    TrackImportDialog(const QString& file_path, const MediaInfoReport& media_info,
                      QWidget* parent = nullptr);

    // The choice; empty until the dialog was accepted.
    const TrackImportSelection& get_selected_tracks() const { return _result; }

    QTableWidget* table() const { return _table; }

private:
    enum class Kind { Video, Audio, Subtitle, Chapters };
    // A row's tick box with where a ticked row goes and the track ID of a track row.
    struct ImportRow {
        QCheckBox* tick_box;
        Kind kind;
        std::optional<int> track_id;
    };

    void _add_track_row(const MediaInfoTrack& track, Kind kind);
    void _add_chapters_row(const MediaInfoReport& media_info);
    QCheckBox* _add_tick_box(int row);
    void _collect_and_accept();

    QTableWidget* _table;
    std::vector<ImportRow> _rows;
    TrackImportSelection _result;
};

} // namespace quillane
