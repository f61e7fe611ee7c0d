#pragma once

#include "core/media/media_info_report.h"
#include "core/tags/tag_filling.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillane {

// The tags written into the MP4 besides its tracks: filled when a video is taken, from what lies
// beside it, with a hint where each value came from; every field can be changed.
class TagsTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString COVER_DIALOG_FILTER =
        QStringLiteral("Images (*.jpg *.jpeg *.png);;All Files (*)");

    explicit TagsTab(QWidget* parent = nullptr);

    // The fields as the job's tags; nothing when nothing would be written.
    std::optional<JobTags> export_tags() const;
    // A job's own tags (editing from the queue): no hints, nothing is re-read.
    void load_tags(const std::optional<JobTags>& tags);
    Q_INVOKABLE void reset_tab();
    // Fills every field by the same rules as the batch.
    void fill_from_video(const QString& video_path, const MediaInfoReport& report);
    // Takes the picture as the cover, or says why it cannot be one.
    void set_cover(const QString& path);

    QComboBox* media_kind_combo;
    QLineEdit* title_entry;
    QLineEdit* show_entry;
    QLineEdit* season_entry;
    QLineEdit* episode_entry;
    QLineEdit* episode_id_entry;
    QLineEdit* date_entry;
    QLineEdit* genre_entry;
    QLineEdit* network_entry;
    QLineEdit* short_description_entry;
    QPlainTextEdit* long_description_edit;
    QLabel* cover_thumbnail;
    QLabel* cover_path_lbl;
    QPushButton* choose_cover_btn;
    QPushButton* remove_cover_btn;
    QLabel* notes_lbl;

    // The "(from …)" hint beside a field; hidden when the value was not filled from a file.
    QLabel* hint(TagField field) const { return _hints.value(field); }

private:
    void _show(const JobTags& tags);
    void _show_sources(const QHash<TagField, QString>& sources);
    void _show_cover();
    void _choose_cover();

    QHash<TagField, QLabel*> _hints;
    QString _cover_path;
    // Set while the page fills its own fields, whose change signals then mean no edit.
    bool _filling = false;
};

} // namespace quillane
