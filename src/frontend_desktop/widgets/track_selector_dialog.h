#pragma once

#include "core/media/media_info_report.h"

#include <QDialog>
#include <QString>

#include <optional>

class QTableWidget;

namespace quillane {

// Lets the user pick one audio or subtitle track of a file that holds several; the result is the
// track ID that MP4Box's track selector addresses.
class TrackSelectorDialog : public QDialog {
    Q_OBJECT
public:
    // track_type "audio" lists audio tracks, any other value subtitle tracks ("text"). Reads the
    // file's report itself, on this thread, without the legacy stream display.
    explicit TrackSelectorDialog(const QString& file_path,
                                 const QString& track_type = QStringLiteral("audio"),
                                 QWidget* parent = nullptr);
    // The same from a report already read.
    TrackSelectorDialog(const QString& file_path, const MediaInfoReport& media_info,
                        const QString& track_type, QWidget* parent = nullptr);

    // The chosen track ID; absent when no row was accepted.
    std::optional<int> get_selected_track_id() const { return _selected_track_id; }

    QTableWidget* table() const { return _table; }

private:
    void _fill_audio_rows(const MediaInfoReport& media_info);
    void _fill_subtitle_rows(const MediaInfoReport& media_info);
    void _set_id_cell(int row, const MediaInfoTrack& track);
    void _collect_and_accept();

    QTableWidget* _table;
    std::optional<int> _selected_track_id;
};

} // namespace quillane
