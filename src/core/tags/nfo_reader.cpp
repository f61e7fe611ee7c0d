/*
 * Reads the metadata XML beside a video into tags, or gives the reason it cannot. The file
 * function checks presence and size, loads the bytes and passes them to read_nfo, whose first
 * element decides the kind and whose direct children fill the fields until the root closes. A
 * reading has either tags or a problem text, so callers test the tags to learn whether it worked.
 */
#include "core/tags/nfo_reader.h"

#include "core/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace quillane {

namespace {
std::optional<NfoKind> kind_of_root(QStringView name) {
    if (name == QLatin1String("episodedetails"))
        return NfoKind::Episode;
    if (name == QLatin1String("movie"))
        return NfoKind::Movie;
    if (name == QLatin1String("tvshow"))
        return NfoKind::Show;
    return std::nullopt;
}

// Zero is kept, since a season or episode may be 0. Signs below zero, fractions, other text and
// numbers above 9999 give no value.
std::optional<int> small_number(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n > 9999)
        return std::nullopt;
    return n;
}

// The year a date such as "2019-05-03" starts with.
QString year_of(const QString& date) {
    // Four digits must be followed by a dash or the end, so "2019" and "2019-05-03" give "2019",
    // while "20190503" gives an empty year.
    static const QRegularExpression year(QStringLiteral("^(\\d{4})(?:-|$)"));
    const QRegularExpressionMatch m = year.match(date);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Expects the reader on a child's start tag and leaves it on the matching end tag. Nested elements
// are folded into the child's text, so a title inside some other child is never taken for the
// video's own.
void take_child(QXmlStreamReader& xml, NfoTags& tags) {
    // The name has to be copied first, because reading the text moves the reader on.
    const QString name = xml.name().toString();
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    // An empty element leaves a value found earlier as it was.
    if (text.isEmpty())
        return;
    // When elements repeat, the last title, plot or year wins, but the first genre and studio. A
    // year element replaces one derived from "premiered" in either order, as "premiered" fills
    // only an empty year.
    if (name == QLatin1String("title"))
        tags.title = text;
    else if (name == QLatin1String("showtitle"))
        tags.show_title = text;
    else if (name == QLatin1String("season"))
        tags.season = small_number(text);
    else if (name == QLatin1String("episode"))
        tags.episode = small_number(text);
    else if (name == QLatin1String("plot"))
        tags.plot = text;
    else if (name == QLatin1String("aired"))
        tags.aired = text;
    else if (name == QLatin1String("year"))
        tags.year = text;
    else if (name == QLatin1String("premiered") && tags.year.isEmpty())
        tags.year = year_of(text);
    else if (name == QLatin1String("genre") && tags.genre.isEmpty())
        tags.genre = text;
    else if (name == QLatin1String("studio") && tags.studio.isEmpty())
        tags.studio = text;
}

NfoReading problem(const QString& text) {
    return NfoReading{std::nullopt, text};
}
} // namespace

NfoReading read_nfo(const QByteArray& bytes) {
    if (bytes.size() > NFO_MAX_BYTES)
        return problem(QStringLiteral("larger than 1 MiB"));
    QXmlStreamReader xml(bytes);
    std::optional<NfoTags> tags;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // Stopping here, ahead of the root, means entities declared in the document type are never
        // expanded.
        case QXmlStreamReader::DTD:
            return problem(QStringLiteral("it declares a document type, which is not read"));
        case QXmlStreamReader::EntityReference:
            return problem(QStringLiteral("it refers to an undeclared entity"));
        case QXmlStreamReader::StartElement:
            if (!tags) {
                const auto kind = kind_of_root(xml.name());
                if (!kind)
                    return problem(QStringLiteral("its root element <%1> is not "
                                                  "<episodedetails>, <movie> or <tvshow>")
                                       .arg(xml.name()));
                tags = NfoTags{.kind = *kind};
            } else {
                take_child(xml, *tags);
            }
            break;
        // With tags set this is the root's own end, because take_child has consumed the end tag of
        // each child. Returning at once leaves whatever follows unparsed.
        case QXmlStreamReader::EndElement:
            // The first root element is over: a second one or a link line may follow.
            if (tags)
                return NfoReading{tags, QString()};
            break;
        default:
            break;
        }
    }
    // A parse error also makes atEnd() true, so a file broken in the middle ends up here and the
    // tags gathered so far are dropped.
    if (xml.hasError())
        return problem(QStringLiteral("it is not well-formed XML (%1 at line %2)")
                           .arg(xml.errorString())
                           .arg(xml.lineNumber()));
    return problem(QStringLiteral("it holds no <episodedetails>, <movie> or <tvshow>"));
}

NfoReading read_nfo_file(const QString& path) {
    const QFileInfo info(path);
    // Returns ahead of the warning below, so a missing file is reported to the caller but not
    // logged.
    if (!info.isFile())
        return problem(QStringLiteral("not found"));
    NfoReading reading;
    // Spares loading a file known to be too large; read_nfo applies the same limit to the bytes
    // actually read.
    if (info.size() > NFO_MAX_BYTES) {
        reading = problem(QStringLiteral("larger than 1 MiB"));
    } else {
        QFile file(path);
        // Read one byte more than allowed: a file that grew since it was looked at stays out.
        reading = file.open(QIODevice::ReadOnly)
                      ? read_nfo(file.read(NFO_MAX_BYTES + 1))
                      : problem(QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    }
    if (!reading.tags)
        LOG().warning(QStringLiteral("Ignored %1: %2").arg(path, reading.problem));
    return reading;
}

} // namespace quillane
