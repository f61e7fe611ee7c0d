/*
 * Checks a timed-text file in one forward pass over its XML and yields either a track or the
 * reason for refusing it. The root is tested first, then its direct children: headers are noted,
 * samples counted and their times tested, other elements passed over. The track is built only
 * after the last check.
 */
#include "core/media/ttxt_document.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace quillane {

namespace {
// "h:mm:ss.mmm" (also with a colon or nothing before the milliseconds), or plain seconds.
bool is_sample_time(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d{1,2}:\\d{1,2}([.:]\\d+)?$"));
    static const QRegularExpression seconds(QStringLiteral("^\\d+(\\.\\d+)?$"));
    const QString trimmed = text.trimmed();
    return clock.match(trimmed).hasMatch() || seconds.match(trimmed).hasMatch();
}

// The reason is set between a colon and a full stop, so pass a lower-case clause without its own
// full stop.
OwnTextTrack refused(const QString& why) {
    return {std::nullopt, QStringLiteral("It is not a GPAC timed-text document: %1.").arg(why)};
}
} // namespace

OwnTextTrack read_ttxt_document(const QString& file_path) {
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("It cannot be read: %1.").arg(file.errorString())};
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) {
        return refused(xml.hasError() ? QStringLiteral("it is not XML (line %1: %2)")
                                            .arg(xml.lineNumber())
                                            .arg(xml.errorString())
                                      : QStringLiteral("it holds no XML element"));
    }
    if (xml.name() != QLatin1String("TextStream"))
        return refused(QStringLiteral("its root element is <%1>, not <TextStream>")
                           .arg(xml.name().toString()));
    bool header = false;
    int samples = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("TextStreamHeader")) {
            header = true;
        } else if (xml.name() == QLatin1String("TextSample")) {
            ++samples;
            const QString time = xml.attributes().value(QLatin1String("sampleTime")).toString();
            if (!is_sample_time(time))
                return refused(QStringLiteral("its TextSample on line %1 has no time that reads "
                                              "as one (sampleTime=\"%2\")")
                                   .arg(xml.lineNumber())
                                   .arg(time));
        }
        // Moves past the element's content to its end tag. Without this, the next
        // readNextStartElement would enter the element's children or stop at its end tag and
        // finish the loop early.
        xml.skipCurrentElement();
    }
    // The loop ends the same way at the root's end tag and on an XML error. Testing for the error
    // first keeps a file cut off after ten good samples from passing as a track of ten.
    if (xml.hasError())
        return refused(QStringLiteral("its XML breaks off (line %1: %2)")
                           .arg(xml.lineNumber())
                           .arg(xml.errorString()));
    if (!header)
        return refused(QStringLiteral("it has no <TextStreamHeader>"));
    if (samples == 0)
        return refused(QStringLiteral("it holds no <TextSample>"));
    MediaInfoTrack track(QStringLiteral("Text"));
    track.add_rendering(QStringLiteral("format"), QStringLiteral("Timed Text"));
    track.add_rendering(QStringLiteral("count_of_elements"), QString::number(samples));
    return {track, QString()};
}

} // namespace quillane
