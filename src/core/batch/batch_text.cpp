/*
 * Words the batch's tracks and leftover files for the user. Both functions only build text from
 * what they are given and touch no file.
 */
#include "core/batch/batch_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace quillane {

QString track_text(const Language* language, const QString& title, bool is_default, bool forced,
                   bool hearing_impaired) {
    // A null language is allowed and stands for a track without one.
    QString text = language ? language->name_text() : QStringLiteral("No language");
    if (!title.isEmpty())
        text += QStringLiteral(" \u201c%1\u201d").arg(title);
    // Collected first, so the brackets appear only when a flag is set: Default and Forced together
    // give " (Default, Forced)".
    QStringList flags;
    if (is_default)
        flags << QStringLiteral("Default");
    if (forced)
        flags << QStringLiteral("Forced");
    if (hearing_impaired)
        flags << QStringLiteral("Hearing impaired");
    if (!flags.isEmpty())
        text += QStringLiteral(" (%1)").arg(flags.join(QStringLiteral(", ")));
    return text;
}

QString unmatched_text(const UnmatchedSidecar& file) {
    if (file.reason == UnmatchedReason::NoVideo)
        return QStringLiteral("%1: no video has this name")
            .arg(QDir::toNativeSeparators(file.path));
    if (file.reason == UnmatchedReason::NameNotUtf8)
        return QStringLiteral("%1: its name is not valid UTF-8, so it cannot be opened by it")
            .arg(QDir::toNativeSeparators(file.path));
    // Every other reason ends here, as a file that fits more than one video. The file keeps its
    // path, but the videos are shown by name only.
    QStringList videos;
    for (const QString& video : file.videos)
        videos << QFileInfo(video).fileName();
    return QStringLiteral("%1: fits several videos (%2)")
        .arg(QDir::toNativeSeparators(file.path), videos.join(QStringLiteral(", ")));
}

} // namespace quillane
