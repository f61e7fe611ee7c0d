#pragma once

#include "core/track_states.h"

#include <QList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QGridLayout;

namespace quillane {

// The subtitle tracks of the batch row the user selected, each with its "Hearing impaired" box.
// The flag comes from words in a file name; where a name says nothing, only the user knows.
class BatchSubtitleFlags : public QWidget {
    Q_OBJECT
public:
    explicit BatchSubtitleFlags(QWidget* parent = nullptr);

    // Shows the tracks of this video, or hides itself when it has none.
    void show_tracks(const QString& video, const std::vector<SubtitleState>& tracks);
    const QList<QCheckBox*>& hearing_impaired_boxes() const { return _boxes; }

signals:
    void hearing_impaired_changed(int track, bool on);

private:
    QLabel* _title;
    QGridLayout* _grid;
    QList<QCheckBox*> _boxes;
    QList<QLabel*> _labels;
};

} // namespace quillane
