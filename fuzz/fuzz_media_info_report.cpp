// MediaInfo OLDXML -> report model. Any text either reads or throws MediaInfoError; a report
// that reads, written out again as OLDXML, reads back with every track's keys and values.
#include "fuzz_check.h"

#include "core/media/media_info.h"
#include "core/media/media_info_report.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

using namespace quillane;

namespace {

const std::vector<MediaInfoTrack>* groups(const MediaInfoReport& r, int i) {
    const std::vector<MediaInfoTrack>* all[] = {&r.general_tracks, &r.video_tracks, &r.audio_tracks,
                                                &r.text_tracks, &r.menu_tracks};
    return all[i];
}

// Keys are already in their read form, so written as element names they map to themselves;
// "track_id" is written as MediaInfo's "ID".
QString to_oldxml(const MediaInfoReport& report) {
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("Mediainfo"));
    w.writeStartElement(QStringLiteral("File"));
    for (int g = 0; g < 5; ++g) {
        for (const MediaInfoTrack& track : *groups(report, g)) {
            w.writeStartElement(QStringLiteral("track"));
            w.writeAttribute(QStringLiteral("type"), track.track_type());
            const auto data = track.to_data();
            for (qsizetype i = 1; i < data.size(); ++i) { // [0] is the track type
                const QString& key = data[i].first;
                const QString element =
                    key == QLatin1String("track_id") ? QStringLiteral("ID") : key;
                w.writeTextElement(element, track.get(key).value_or(QString()));
                if (i + 1 < data.size() && data[i + 1].second.typeId() == QMetaType::QStringList)
                    for (const QString& other : data[++i].second.toStringList())
                        w.writeTextElement(element, other);
            }
            w.writeEndElement();
        }
    }
    w.writeEndDocument();
    return xml;
}

// An element name that the writer can write and the reader maps back to the same key.
bool writable_key(const QString& key) {
    static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_.-]*$"));
    return name.match(key).hasMatch() && !key.endsWith(QLatin1Char('_')) &&
           key != QLatin1String("id") && key != QLatin1String("track_type");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    MediaInfoReport report;
    try {
        report = MediaInfoReport::from_oldxml(xml);
    } catch (const MediaInfoError&) {
        return 0;
    }
    for (int g = 0; g < 5; ++g)
        for (const MediaInfoTrack& track : *groups(report, g)) {
            const auto data = track.to_data();
            for (qsizetype i = 1; i < data.size(); ++i)
                if (data[i].second.typeId() != QMetaType::QStringList &&
                    !writable_key(data[i].first))
                    return 0; // names such as "ä" or "x:y" are not MediaInfo's; no round trip
        }

    const QString written = to_oldxml(report);
    MediaInfoReport again;
    try {
        again = MediaInfoReport::from_oldxml(written);
    } catch (const MediaInfoError& e) {
        fuzz_check(false, "a written report reads", e.message() + QLatin1Char('\n') + written);
    }
    for (int g = 0; g < 5; ++g) {
        const auto& before = *groups(report, g);
        const auto& after = *groups(again, g);
        fuzz_check(before.size() == after.size(), "every track is kept", written);
        for (size_t i = 0; i < before.size(); ++i)
            fuzz_check(before[i].to_data() == after[i].to_data(),
                       "every track keeps its keys, values and further renderings", written);
    }
    return 0;
}
