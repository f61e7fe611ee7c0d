/*
 * Turns a name template and one video into the path of its ".mp4" output. The template is walked
 * from left to right, and the text between fields is cleaned differently from field values, since
 * "/" may make folders only where the template itself has it. The finished name is checked folder
 * by folder before it is joined to the output folder. Each failure comes back as a problem text
 * with an empty path.
 */
#include "core/batch/output_name.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillane {

namespace {
// What Windows, macOS and Linux file systems refuse or take for a folder.
QString file_name_safe(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    return text;
}

// The template's own text, whose "/" makes folders.
QString safe_literal(const QString& text) {
    // Split first, because file_name_safe() would turn the "/" between folders into "_".
    QStringList parts = text.split(QLatin1Char('/'));
    for (QString& part : parts)
        part = file_name_safe(part);
    return parts.join(QLatin1Char('/'));
}

// Gives nullopt when the video has no value, which the caller turns into a problem. {video} is
// answered before the test for tags, so it works without any; a text tag of blanks only counts as
// missing.
std::optional<QString> field_value(const QString& field, const QString& video,
                                   const JobTags* tags) {
    if (field == QLatin1String("video"))
        return QFileInfo(video).completeBaseName();
    const auto text = [](const QString& value) {
        return value.trimmed().isEmpty() ? std::nullopt : std::optional(value.trimmed());
    };
    const auto number = [](const std::optional<int>& value) {
        return value ? std::optional(QString::number(*value)) : std::nullopt;
    };
    if (!tags)
        return std::nullopt;
    if (field == QLatin1String("show"))
        return text(tags->show);
    if (field == QLatin1String("title"))
        return text(tags->title);
    if (field == QLatin1String("season"))
        return number(tags->season);
    if (field == QLatin1String("episode"))
        return number(tags->episode);
    if (field == QLatin1String("year")) {
        // The date's first four digits: "2019-05-01" gives "2019", "19" gives no value.
        static const QRegularExpression year(QStringLiteral("^\\d{4}"));
        const QRegularExpressionMatch found = year.match(tags->date.trimmed());
        return found.hasMatch() ? std::optional(found.captured()) : std::nullopt;
    }
    return std::nullopt;
}

bool is_known(const QString& field) {
    static const QStringList known = {"video", "show", "season", "episode", "title", "year"};
    return known.contains(field);
}
} // namespace

OutputName output_name_from_template(const QString& name_template, const QString& video,
                                     const JobTags* tags, const QString& folder) {
    static const QRegularExpression field(QStringLiteral("\\{([a-z]+)(?::0(\\d))?\\}"));
    QString name;
    qsizetype at = 0;
    // `at` is where the last field ended: in "{show} - {episode}" the second round first adds " -
    // ". Braces that do not fit the pattern, such as "{Show}", stay plain text.
    for (QRegularExpressionMatchIterator it = field.globalMatch(name_template); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        name += safe_literal(name_template.mid(at, found.capturedStart() - at));
        at = found.capturedEnd();
        const QString key = found.captured(1);
        if (!is_known(key))
            return {.path = {},
                    .problem = QStringLiteral("the output name has the unknown field {%1}; it "
                                              "knows video, show, season, episode, title, year")
                                   .arg(key)};
        const std::optional<QString> value = field_value(key, video, tags);
        if (!value)
            return {.path = {},
                    .problem = QStringLiteral("the output name needs {%1}, which this video has "
                                              "no value for")
                                   .arg(key)};
        // The width is the digit after the 0: "{season:02}" makes 3 into "03". Longer numbers are
        // not cut, so 112 stays "112".
        const int width = found.captured(2).isEmpty() ? 0 : found.captured(2).toInt();
        name += file_name_safe(width > 0 ? value->rightJustified(width, QLatin1Char('0')) : *value);
    }
    name += safe_literal(name_template.mid(at));
    // Every folder named must be a name: nothing empty, nothing that climbs out.
    const QStringList parts = name.split(QLatin1Char('/'));
    // Checked on the finished name, so a tag whose value is ".." is caught too. A leading "/"
    // gives an empty first part, which refuses absolute templates.
    for (const QString& part : parts)
        if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {.path = {},
                    .problem = QStringLiteral("the output name \"%1\" makes an empty or "
                                              "relative folder name")
                                   .arg(name)};
    const QString base = folder.isEmpty() ? QFileInfo(video).absolutePath() : folder;
    return {.path = QDir::cleanPath(QDir(base).filePath(name + QStringLiteral(".mp4"))),
            .problem = {}};
}

} // namespace quillane
