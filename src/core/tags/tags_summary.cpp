/*
 * Gathers the parts that exist and joins them at the end, so that a missing part leaves no stray
 * separator. A stored episode id takes precedence over one built from season and episode.
 */
#include "core/tags/tags_summary.h"

#include <QStringList>

namespace quillane {

QString tags_summary(const JobTags& tags) {
    QStringList parts;
    if (!tags.episode_id.isEmpty())
        parts << tags.episode_id;
    else if (tags.season && tags.episode)
        parts << QStringLiteral("S%1E%2")
                     .arg(*tags.season, 2, 10, QLatin1Char('0'))
                     .arg(*tags.episode, 2, 10, QLatin1Char('0'));
    if (!tags.title.isEmpty()) {
        // A movie dated "2019-05-01" shows as "Title (2019)". Title and year go into one arg call,
        // so a "%2" inside the title is left as it is.
        const bool movie_year = tags.media_kind == MediaKind::Movie && !tags.date.isEmpty();
        parts << (movie_year ? QStringLiteral("%1 (%2)").arg(tags.title, tags.date.left(4))
                             : tags.title);
    }
    if (!tags.cover_path.isEmpty())
        parts << QStringLiteral("cover");
    return parts.join(QStringLiteral(" · "));
}

} // namespace quillane
