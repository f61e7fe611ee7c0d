#include "core/mux/mp4box_tags.h"

#include "core/errors.h"

#include <QStringList>

namespace quillane {

namespace {
// MP4Box's stik values.
std::optional<int> media_value(MediaKind kind) {
    switch (kind) {
    case MediaKind::Movie:
        return 9;
    case MediaKind::TvEpisode:
        return 10;
    case MediaKind::MusicVideo:
        return 6;
    case MediaKind::HomeVideo:
        break;
    }
    return std::nullopt;
}

// A value's lines after the first continue it, unless one reads as "name=...": MP4Box would start
// a new tag there (any known name or four-letter code). A leading space keeps such a line part
// of the value; lines without '=' are left as they are.
QString continued_value(const QString& value) {
    QStringList lines = QString(value)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            .split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(' ')))
            line.prepend(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString mp4box_tags_text(const JobTags& tags) {
    QString text;
    auto add = [&text](const char* name, const QString& value) {
        if (value.trimmed().isEmpty())
            return;
        text += QLatin1String(name) + QLatin1Char('=') + continued_value(value) + QLatin1Char('\n');
    };
    auto add_number = [&add](const char* name, const std::optional<int>& value) {
        if (value)
            add(name, QString::number(*value));
    };
    add_number("media", media_value(tags.media_kind));
    add("title", tags.title);
    add("show", tags.show);
    // Libraries sort a show by this name; without it some sort it under its file name.
    add("sort_show", tags.show);
    add_number("season", tags.season);
    add_number("episode", tags.episode);
    add("episode_id", tags.episode_id);
    add("created", tags.date);
    add("genre", tags.genre);
    add("network", tags.network);
    add("sdesc", tags.short_description);
    add("ldesc", tags.long_description);
    if (!tags.cover_path.isEmpty()) {
        if (tags.cover_path.contains(QLatin1Char('\n')) ||
            tags.cover_path.contains(QLatin1Char('\r')))
            throw QuillaneError(
                QStringLiteral("The cover path holds a line break, which MP4Box cannot read: %1")
                    .arg(tags.cover_path));
        text += QStringLiteral("cover=") + tags.cover_path + QLatin1Char('\n');
    }
    return text;
}

} // namespace quillane
