#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace quillane {

// One track of a MediaInfo report. Fields are read under lower-case keys made from MediaInfo's
// field names (Channel(s) -> "channel_s", ID -> "track_id"). The complete report renders many
// fields several times: the first rendering is the field's value, the further ones form the
// list "other_<key>" (other_language: "English", ...).
class MediaInfoTrack {
public:
    explicit MediaInfoTrack(QString track_type) : _track_type(std::move(track_type)) {}

    // "General", "Video", "Audio", "Text", "Menu", ...
    const QString& track_type() const { return _track_type; }

    // The first rendering; absent when the track lacks the field.
    std::optional<QString> get(const QString& key) const;
    // "other_<key>": the further renderings in report order; absent when there are none.
    std::optional<QStringList> get_list(const QString& other_key) const;
    // The first rendering read as a number (delays, widths); rounded to whole units.
    std::optional<int> get_int(const QString& key) const;
    // The ID when MediaInfo reports a plain number.
    std::optional<int> track_id() const;

    // Every field in report order: ("track_type", type) first, then each field as (key, text),
    // followed by ("other_<key>", QStringList) when it has further renderings. track_id is an
    // int when it is a plain number.
    QList<QPair<QString, QVariant>> to_data() const;

    // Fields in report order, for the parser and for tests of it.
    void add_rendering(const QString& key, const QString& value);
    qsizetype field_count() const { return _fields.size(); }

private:
    struct Field {
        QString key;
        QString value;
        QStringList others;
    };
    const Field* find(const QString& key) const;

    QString _track_type;
    std::vector<Field> _fields;
    QHash<QString, qsizetype> _index;
};

// One file's report: its tracks grouped by kind, each group in MediaInfo's order. A non-empty
// menu_tracks group means the file has chapters. Tracks of other kinds (Image, Other) are not
// kept: nothing reads them.
struct MediaInfoReport {
    std::vector<MediaInfoTrack> general_tracks;
    std::vector<MediaInfoTrack> video_tracks;
    std::vector<MediaInfoTrack> audio_tracks;
    std::vector<MediaInfoTrack> text_tracks;
    std::vector<MediaInfoTrack> menu_tracks;

    // Reads MediaInfo's OLDXML output. Throws MediaInfoError on XML that does not parse.
    static MediaInfoReport from_oldxml(const QString& xml);
};

// The key a MediaInfo OLDXML element name is read under: lower case, outer underscores
// stripped, "id" read as "track_id".
QString media_info_key(QStringView element_name);

} // namespace quillane
