/*
 * Lists the video, audio and subtitle tracks of a media report, then one row for chapters, each
 * with a tick box, and turns the ticked rows into a TrackImportSelection. The constructor sizes
 * the table first and then adds the rows one by one. Each added row also goes into _rows, whose
 * size gives the next table row, so both must grow together. OK runs _collect_and_accept, which
 * reads _rows rather than the table; Cancel leaves the selection as it was constructed.
 */
#include "frontend_desktop/widgets/track_import_dialog.h"

#include "core/media/auto_chapters.h"
#include "core/media/media_flags.h"
#include "frontend_desktop/widgets/track_table.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace quillane {

namespace {

// The values serve as column indexes, so their order must match the header list in the
// constructor.
enum Column { IMPORT, TYPE, ID, FORMAT, LANGUAGE, FLAGS, TITLE };
constexpr int TITLE_MAX_LENGTH = 40;

// A video track of format "AVC" with width "1920" and height "1080" gives "AVC (1920x1080)"; an
// audio track of format "AAC" with channels "6" gives "AAC (6ch)". Subtitles show the format
// alone, and a missing detail drops its bracket.
QString format_text(const MediaInfoTrack& track, bool video, bool audio) {
    QString text = track.get(QStringLiteral("format")).value_or(QString());
    if (video) {
        const auto width = track.get(QStringLiteral("width"));
        const auto height = track.get(QStringLiteral("height"));
        if (width && height)
            text += QStringLiteral(" (%1x%2)").arg(*width, *height);
    } else if (audio) {
        if (const auto channels = track.get(QStringLiteral("channel_s")))
            text += QStringLiteral(" (%1ch)").arg(*channels);
    }
    return text;
}

// Audio and subtitle rows only; subtitles can also be forced.
QString flags_text(const MediaInfoTrack& track, bool subtitle) {
    // A subtitle with both flags set reads "Default, Forced"; with neither, the join gives an
    // empty string.
    QStringList flags;
    if (media_flag_set(track, QStringLiteral("default")))
        flags.append(QStringLiteral("Default"));
    if (subtitle && media_flag_set(track, QStringLiteral("forced")))
        flags.append(QStringLiteral("Forced"));
    return flags.join(QStringLiteral(", "));
}

// A missing key and an empty list both end as an empty string, because value(0) on a list without
// entries returns a default one.
QString first_other(const MediaInfoTrack& track, const QString& other_key) {
    return track.get_list(other_key).value_or(QStringList()).value(0);
}

} // namespace

TrackImportDialog::TrackImportDialog(const QString& file_path, const MediaInfoReport& media_info,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import Tracks"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    // The label renders rich text, so the file name is escaped; otherwise a name holding "<i>" or
    // "&amp;" would be read as markup and shown wrongly.
    auto* label = new QLabel(QStringLiteral("Select which tracks to import from <b>%1</b>:")
                                 .arg(QFileInfo(file_path).fileName().toHtmlEscaped()),
                             this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);

    _table =
        build_track_table({QStringLiteral("Import"), QStringLiteral("Type"), QStringLiteral("ID"),
                           QStringLiteral("Format"), QStringLiteral("Language"),
                           QStringLiteral("Flags"), QStringLiteral("Title")},
                          this);
    // The choice lives in the tick boxes alone, so highlighted rows would only suggest a second
    // one.
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setAccessibleName(QStringLiteral("Tracks"));
    QHeaderView* header = _table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // These two calls must follow the general one, which sets the mode of all sections and would
    // undo them.
    header->setSectionResizeMode(IMPORT, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ID, QHeaderView::ResizeToContents);

    const size_t track_rows = media_info.video_tracks.size() + media_info.audio_tracks.size() +
                              media_info.text_tracks.size();
    // The rows must exist before they are filled, since a table drops the place of an item set
    // outside its range. One video, two audio and no subtitle tracks with two menu tracks make 3 +
    // 1 = 4 rows: chapters take a single row however many menu tracks there are.
    _table->setRowCount(int(track_rows) + (media_info.menu_tracks.empty() ? 0 : 1));
    for (const MediaInfoTrack& track : media_info.video_tracks)
        _add_track_row(track, Kind::Video);
    for (const MediaInfoTrack& track : media_info.audio_tracks)
        _add_track_row(track, Kind::Audio);
    for (const MediaInfoTrack& track : media_info.text_tracks)
        _add_track_row(track, Kind::Subtitle);
    if (!media_info.menu_tracks.empty())
        _add_chapters_row(media_info);

    auto* buttons = lay_out_track_dialog(this, label, _table);
    // OK goes through _collect_and_accept instead of straight to accept(), so the result is
    // complete before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TrackImportDialog::_collect_and_accept);

    set_top_parent_geometry(this);
}

// The table takes over the holder set as cell widget, and the holder owns the tick box. The
// pointer returned here and kept in _rows is therefore valid only as long as that cell widget
// stays in place.
QCheckBox* TrackImportDialog::_add_tick_box(int row) {
    // Centred in its cell through a holder widget.
    auto* holder = new QWidget(_table);
    auto* tick_box = new QCheckBox(holder);
    tick_box->setChecked(true);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setAlignment(Qt::AlignCenter);
    centre->addWidget(tick_box);
    _table->setCellWidget(row, IMPORT, holder);
    return tick_box;
}

void TrackImportDialog::_add_track_row(const MediaInfoTrack& track, Kind kind) {
    const bool video = kind == Kind::Video;
    // Taken before the push_back below, the size of _rows is the index of the table row now being
    // filled.
    const int row = int(_rows.size());
    QCheckBox* tick_box = _add_tick_box(row);
    // Video tracks are always taken.
    tick_box->setEnabled(!video);
    const std::optional<int> track_id = track.track_id();
    _rows.push_back({tick_box, kind, track_id});

    // An ID of 0 is shown as "?" just like a missing one, but only on screen: the row stored above
    // still holds the 0 and hands it on.
    const bool id_known = track_id && *track_id != 0;
    const QString type = video                 ? QStringLiteral("Video")
                         : kind == Kind::Audio ? QStringLiteral("Audio")
                                               : QStringLiteral("Subtitle");
    _table->setItem(row, TYPE, track_cell(type));
    // The tick box has no text of its own; its row tells what it takes.
    tick_box->setAccessibleName(
        QStringLiteral("Import %1 track %2")
            .arg(type, id_known ? QString::number(*track_id) : QStringLiteral("without ID")));
    _table->setItem(row, ID,
                    track_cell(id_known ? QString::number(*track_id) : QStringLiteral("?")));
    _table->setItem(row, FORMAT, track_cell(format_text(track, video, kind == Kind::Audio)));
    _table->setItem(row, LANGUAGE,
                    track_cell(first_other(track, QStringLiteral("other_language"))));
    _table->setItem(row, FLAGS,
                    track_cell(video ? QString() : flags_text(track, kind == Kind::Subtitle)));
    const QString title = track.get(QStringLiteral("title")).value_or(QString());
    _table->setItem(row, TITLE, track_cell(shortened_title(title, TITLE_MAX_LENGTH)));
}

void TrackImportDialog::_add_chapters_row(const MediaInfoReport& media_info) {
    const int row = int(_rows.size());
    // The row number is fixed beforehand, so the tick box lands in the row that this entry will
    // have in _rows. Chapters carry no track ID.
    _rows.push_back({_add_tick_box(row), Kind::Chapters, std::nullopt});
    _rows.back().tick_box->setAccessibleName(QStringLiteral("Import chapters"));
    _table->setItem(row, TYPE, track_cell(QStringLiteral("Chapters")));
    _table->setItem(row, ID, track_cell(QStringLiteral("-")));
    _table->setItem(row, FORMAT,
                    track_cell(determine_chapter_type(media_info).value_or(QString())));
    for (const int column : {LANGUAGE, FLAGS, TITLE})
        _table->setItem(row, column, track_cell(QString()));
}

// Builds the selection afresh from the tick boxes. With video 1, audio 2 and chapters ticked and
// audio 3 not, it gives video {1}, audio {2}, chapters true and a count of 3. With nothing ticked
// the dialog is still accepted, with a count of 0.
void TrackImportDialog::_collect_and_accept() {
    TrackImportSelection result;
    for (const ImportRow& row : _rows) {
        // Video boxes are disabled but remain checked, so they pass this test without a case of
        // their own.
        if (!row.tick_box->isChecked())
            continue;
        ++result.imported_track_count;
        switch (row.kind) {
        case Kind::Video:
            // The ID is appended even when absent, so the list has one entry for each ticked row
            // of its kind.
            result.video.append(row.track_id);
            break;
        case Kind::Audio:
            result.audio.append(row.track_id);
            break;
        case Kind::Subtitle:
            result.subtitle.append(row.track_id);
            break;
        case Kind::Chapters:
            result.chapters = true;
            break;
        }
    }
    _result = result;
    accept();
}

} // namespace quillane
