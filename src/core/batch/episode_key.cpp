/*
 * Finds a season and episode number in a file name with one regular expression, and reports both
 * the numbers and the place they were found.
 */
#include "core/batch/episode_key.h"

#include <QRegularExpression>

namespace quillane {

std::optional<EpisodeKeyInName> find_episode_key(const QString& name) {
    // The digit limits keep toInt() in range. In "1920x1080" a match cannot start at "20", as a
    // digit stands before it.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9])(?:s(\\d{1,3})e(\\d{1,4})|(\\d{1,2})x(\\d{2,3}))(?![0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // The second form's numbers are groups 3 and 4; an unused group is empty.
    const int first = match.hasCaptured(1) ? 1 : 3;
    // "Show.S01E02.mkv" gives season 1, episode 2, start 5 and end 11.
    return EpisodeKeyInName{.key = {.season = match.capturedView(first).toInt(),
                                    .episode = match.capturedView(first + 1).toInt()},
                            .start = match.capturedStart(0),
                            .end = match.capturedEnd(0)};
}

} // namespace quillane
