/*
 * Turns MediaInfo's OLDXML text into tracks grouped by kind, and answers lookups on their fields.
 * from_oldxml builds a track from a track element, gets its keys from media_info_key, hands the
 * texts to add_rendering and files the track where group_for says. The first text under a key
 * becomes the field's value, later ones its other renderings. _fields keeps the order of first
 * appearance and _index maps a key to its position there, so the two must grow together.
 */
#include "core/media/media_info_report.h"

#include "core/media/media_info.h"

#include <QXmlStreamReader>

#include <cmath>

namespace quillane {

const MediaInfoTrack::Field* MediaInfoTrack::find(const QString& key) const {
    const auto it = _index.constFind(key);
    return it == _index.constEnd() ? nullptr : &_fields[*it];
}

std::optional<QString> MediaInfoTrack::get(const QString& key) const {
    if (key == QLatin1String("track_type"))
        return _track_type;
    if (const Field* f = find(key))
        return f->value;
    return std::nullopt;
}

std::optional<QStringList> MediaInfoTrack::get_list(const QString& other_key) const {
    if (!other_key.startsWith(QLatin1String("other_")))
        return std::nullopt;
    // The prefix is six characters long: "other_format" looks up the field "format".
    const Field* f = find(other_key.mid(6));
    if (!f || f->others.isEmpty())
        return std::nullopt;
    return f->others;
}

std::optional<int> MediaInfoTrack::get_int(const QString& key) const {
    const auto text = get(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double number = text->toDouble(&ok);
    // The limit lies inside the range of a 32-bit int (2147483647), so the cast below cannot
    // overflow. "23.976" gives 24; "96000 / 48000" is no number and gives nothing.
    if (!ok || !std::isfinite(number) || std::abs(number) > 2e9)
        return std::nullopt;
    return static_cast<int>(std::lround(number));
}

// Stricter than get_int: the whole text must be an integer, so "1.5" is not rounded but gives no
// id.
std::optional<int> MediaInfoTrack::track_id() const {
    const Field* f = find(QStringLiteral("track_id"));
    if (!f)
        return std::nullopt;
    bool ok = false;
    const int id = f->value.toInt(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

QList<QPair<QString, QVariant>> MediaInfoTrack::to_data() const {
    QList<QPair<QString, QVariant>> data;
    data.reserve(_fields.size() * 2 + 1);
    data.append({QStringLiteral("track_type"), _track_type});
    for (const Field& f : _fields) {
        // An id that is a whole number goes out as an int, any other as its text.
        if (f.key == QLatin1String("track_id") && track_id())
            data.append({f.key, *track_id()});
        else
            data.append({f.key, f.value});
        if (!f.others.isEmpty())
            data.append({QStringLiteral("other_") + f.key, f.others});
    }
    return data;
}

void MediaInfoTrack::add_rendering(const QString& key, const QString& value) {
    // Renderings of one field come one after another, so the last field is the usual match.
    if (!_fields.empty() && _fields.back().key == key) {
        _fields.back().others.append(value);
        return;
    }
    const auto it = _index.constFind(key);
    if (it != _index.constEnd()) {
        _fields[*it].others.append(value);
        return;
    }
    // The size before the push is the new field's position. Positions, unlike pointers, stay right
    // when _fields grows.
    _index.insert(key, static_cast<qsizetype>(_fields.size()));
    _fields.push_back(Field{key, value, {}});
}

QString media_info_key(QStringView element_name) {
    qsizetype begin = 0;
    qsizetype end = element_name.size();
    // Underscores go from both ends only: "_Bit_Rate_" gives "bit_rate". A name of nothing but
    // underscores gives an empty key.
    while (begin < end && element_name[begin] == QLatin1Char('_'))
        ++begin;
    while (end > begin && element_name[end - 1] == QLatin1Char('_'))
        --end;
    const QString key = element_name.mid(begin, end - begin).toString().toLower();
    return key == QLatin1String("id") ? QStringLiteral("track_id") : key;
}

namespace {
std::vector<MediaInfoTrack>* group_for(MediaInfoReport& report, QStringView type) {
    if (type == QLatin1String("General"))
        return &report.general_tracks;
    if (type == QLatin1String("Video"))
        return &report.video_tracks;
    if (type == QLatin1String("Audio"))
        return &report.audio_tracks;
    if (type == QLatin1String("Text"))
        return &report.text_tracks;
    if (type == QLatin1String("Menu"))
        return &report.menu_tracks;
    return nullptr;
}
} // namespace

MediaInfoReport MediaInfoReport::from_oldxml(const QString& xml) {
    MediaInfoReport report;
    QXmlStreamReader reader(xml);
    // Element names repeat across tracks and files; convert each distinct name once.
    QHash<QString, QString> keys;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Mediainfo") || reader.name() == QLatin1String("File"))
            continue; // descend
        if (reader.name() != QLatin1String("track")) {
            reader.skipCurrentElement();
            continue;
        }
        const QString type = reader.attributes().value(QLatin1String("type")).toString();
        MediaInfoTrack track(type);
        while (reader.readNextStartElement()) {
            const QString name = reader.name().toString();
            auto key = keys.constFind(name);
            if (key == keys.constEnd())
                key = keys.insert(name, media_info_key(name));
            // Reading the text leaves the reader at the element's end tag, so the next pass finds
            // its sibling. Text of nested elements is included rather than raising an error.
            track.add_rendering(*key,
                                reader.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        // A track of another type has been read to its end by now and is dropped.
        if (auto* group = group_for(report, type))
            group->push_back(std::move(track));
    }
    // A parse error also makes readNextStartElement return false, so the loops just end; this
    // check keeps a half-read report from being returned.
    if (reader.hasError())
        throw MediaInfoError(
            QStringLiteral("Malformed MediaInfo report: %1").arg(reader.errorString()));
    return report;
}

} // namespace quillane
