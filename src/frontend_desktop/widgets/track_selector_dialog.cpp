/*
 * Shows the audio or the subtitle tracks of a file in a table where one row can be selected, and
 * keeps the track ID of the accepted row. Both constructors end in the one that takes a report,
 * which picks the columns, fills the rows and selects the first. The ID travels as user data of
 * the cell in column 0, written by _set_id_cell and read back by _collect_and_accept. OK and a
 * double click both lead there; Cancel leaves the ID absent.
 */
#include "frontend_desktop/widgets/track_selector_dialog.h"

#include "core/media/media_info.h"
#include "frontend_desktop/widgets/track_table.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace quillane {

namespace {

constexpr int TITLE_MAX_LENGTH = 50;

// A key the report lacks becomes an empty string and so an empty cell.
QString field(const MediaInfoTrack& track, const QString& key) {
    return track.get(key).value_or(QString());
}

QString first_other(const MediaInfoTrack& track, const QString& other_key) {
    return track.get_list(other_key).value_or(QStringList()).value(0);
}

QString title_text(const MediaInfoTrack& track) {
    return shortened_title(field(track, QStringLiteral("title")), TITLE_MAX_LENGTH);
}

// No delay and a delay of zero both show an empty cell.
QString delay_text(const MediaInfoTrack& track) {
    // The number serves only to tell whether there is a delay to show; the cell gets the report's
    // own text. A delay for which get_int gives no number leaves the cell empty too.
    const auto delay = track.get_int(QStringLiteral("delay"));
    return delay && *delay != 0 ? field(track, QStringLiteral("delay")) : QString();
}

} // namespace

// The report is read while the arguments are evaluated, before any part of the dialog is built.
TrackSelectorDialog::TrackSelectorDialog(const QString& file_path, const QString& track_type,
                                         QWidget* parent)
    : TrackSelectorDialog(file_path, read_media_info(file_path, StreamDisplay::Current), track_type,
                          parent) {}

TrackSelectorDialog::TrackSelectorDialog(const QString& file_path,
                                         const MediaInfoReport& media_info,
                                         const QString& track_type, QWidget* parent)
    : QDialog(parent) {
    // The comparison is exact and minds case: "Audio" would list the subtitle tracks.
    const bool audio = track_type == QLatin1String("audio");
    setWindowTitle(QStringLiteral("Select %1 Track")
                       .arg(audio ? QStringLiteral("Audio") : QStringLiteral("Subtitle")));

    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a file name containing "%2" would have that part replaced by the track type.
    auto* label = new QLabel(
        QStringLiteral(
            "The file <b>%1</b> contains multiple %2 tracks.\nPlease select one to import:")
            .arg(QFileInfo(file_path).fileName().toHtmlEscaped(),
                 audio ? QStringLiteral("audio") : QStringLiteral("subtitle")),
        this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);

    // The fill methods address columns by number, so a header moved here must move there as well.
    // The track ID has to stay in column 0 for both lists, because _collect_and_accept reads it
    // there.
    const QStringList headers =
        audio ? QStringList{QStringLiteral("Track ID"),    QStringLiteral("Format"),
                            QStringLiteral("Channels"),    QStringLiteral("Bitrate"),
                            QStringLiteral("Sample Rate"), QStringLiteral("Language"),
                            QStringLiteral("Title"),       QStringLiteral("Delay")}
              : QStringList{QStringLiteral("Track ID"), QStringLiteral("Format"),
                            QStringLiteral("Language"), QStringLiteral("Title"),
                            QStringLiteral("Forced")};
    _table = build_track_table(headers, this);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setAccessibleName(QStringLiteral("Tracks"));
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->horizontalHeader()->setStretchLastSection(true);
    // The signal's row and column are dropped: the click has already selected the row, and the
    // slot reads the selection.
    connect(_table, &QTableWidget::cellDoubleClicked, this,
            &TrackSelectorDialog::_collect_and_accept);

    if (audio)
        _fill_audio_rows(media_info);
    else
        _fill_subtitle_rows(media_info);
    // With the first row selected, OK yields a track without any click. In an empty table nothing
    // is selected, and the ID stays absent.
    if (_table->rowCount() > 0)
        _table->selectRow(0);

    auto* buttons = lay_out_track_dialog(this, label, _table);
    connect(buttons, &QDialogButtonBox::accepted, this, &TrackSelectorDialog::_collect_and_accept);

    set_top_parent_geometry(this);
}

// A track in row 2 without an ID gets 3, as rows count from 0. A reported ID of 0 is kept as 0,
// since only an absent one is replaced.
void TrackSelectorDialog::_set_id_cell(int row, const MediaInfoTrack& track) {
    // Without an ID in the report, the track's position among the listed ones stands in.
    const int track_id = track.track_id().value_or(row + 1);
    QTableWidgetItem* item = track_cell(QString::number(track_id));
    // The number is stored beside the displayed text, so the result does not depend on how the
    // cell is worded.
    item->setData(Qt::UserRole, track_id);
    _table->setItem(row, 0, item);
}

void TrackSelectorDialog::_fill_audio_rows(const MediaInfoReport& media_info) {
    // Rows are created first, because setItem needs an existing row to put a cell in.
    _table->setRowCount(int(media_info.audio_tracks.size()));
    int row = 0;
    for (const MediaInfoTrack& track : media_info.audio_tracks) {
        _set_id_cell(row, track);
        _table->setItem(row, 1, track_cell(field(track, QStringLiteral("format"))));
        _table->setItem(row, 2, track_cell(field(track, QStringLiteral("channel_s"))));
        _table->setItem(row, 3, track_cell(first_other(track, QStringLiteral("other_bit_rate"))));
        _table->setItem(row, 4,
                        track_cell(first_other(track, QStringLiteral("other_sampling_rate"))));
        _table->setItem(row, 5, track_cell(first_other(track, QStringLiteral("other_language"))));
        _table->setItem(row, 6, track_cell(title_text(track)));
        _table->setItem(row, 7, track_cell(delay_text(track)));
        ++row;
    }
}

void TrackSelectorDialog::_fill_subtitle_rows(const MediaInfoReport& media_info) {
    // The row count comes from the same list the loop runs over, so each row created here is
    // filled.
    _table->setRowCount(int(media_info.text_tracks.size()));
    int row = 0;
    for (const MediaInfoTrack& track : media_info.text_tracks) {
        _set_id_cell(row, track);
        _table->setItem(row, 1, track_cell(field(track, QStringLiteral("format"))));
        _table->setItem(row, 2, track_cell(first_other(track, QStringLiteral("other_language"))));
        _table->setItem(row, 3, track_cell(title_text(track)));
        // "No" stands only for a missing entry; a value in the report is shown as it is.
        _table->setItem(
            row, 4, track_cell(track.get(QStringLiteral("forced")).value_or(QStringLiteral("No"))));
        ++row;
    }
}

void TrackSelectorDialog::_collect_and_accept() {
    // Selection works by whole rows and allows one at a time, so the list holds at most one entry.
    const QModelIndexList selected = _table->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        _selected_track_id = _table->item(selected.first().row(), 0)->data(Qt::UserRole).toInt();
    // The dialog is accepted even without a selected row, so a caller must check that the ID is
    // present and not rely on the dialog's result code alone.
    accept();
}

} // namespace quillane
