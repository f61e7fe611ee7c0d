/*
 * Shows a checkbox with a file label for each subtitle track of one video and reports changes by
 * track position. The widget keeps no copy of the tracks: its owner passes them in, receives the
 * signal and stores the new value itself. Each call replaces all rows, and the widget is hidden
 * while there are no tracks.
 */
#include "frontend_desktop/widgets/batch_subtitle_flags.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillane {

BatchSubtitleFlags::BatchSubtitleFlags(QWidget* parent) : QWidget(parent) {
    _title = new QLabel(this);
    _grid = new QGridLayout;
    _grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_title);
    layout->addLayout(_grid);
    hide();
}

void BatchSubtitleFlags::show_tracks(const QString& video,
                                     const std::vector<SubtitleState>& tracks) {
    // Deleted widgets leave the grid by themselves, while the lists would keep dangling pointers
    // if they were not cleared. As the boxes are deleted at once, this must not be called from a
    // handler of their `toggled` signal.
    qDeleteAll(_boxes);
    qDeleteAll(_labels);
    _boxes.clear();
    _labels.clear();
    setVisible(!tracks.empty());
    if (tracks.empty())
        return;
    _title->setText(QStringLiteral("Subtitles of %1:").arg(QFileInfo(video).fileName()));
    for (int index = 0; index < int(tracks.size()); ++index) {
        const SubtitleState& track = tracks[size_t(index)];
        QString text = QFileInfo(track.input_file).fileName();
        // Tracks inside one container share a file name, so the number tells them apart, as in
        // "film.mkv (track 3)".
        if (track.track_id)
            text += QStringLiteral(" (track %1)").arg(*track.track_id);
        auto* box = new QCheckBox(QStringLiteral("Hearing impaired"), this);
        // Set before the signal is connected, so that filling in the current value is not reported
        // as a change by the user.
        box->setChecked(track.hearing_impaired);
        // Several boxes read alike: each is named for its track.
        box->setAccessibleName(QStringLiteral("Hearing impaired: %1").arg(text));
        connect(box, &QCheckBox::toggled, this,
                [this, index](bool on) { emit hearing_impaired_changed(index, on); });
        auto* label = new QLabel(text, this);
        label->setToolTip(QDir::toNativeSeparators(track.input_file));
        _grid->addWidget(box, index, 0);
        _grid->addWidget(label, index, 1);
        _boxes << box;
        _labels << label;
    }
}

} // namespace quillane
