/*
 * Looks for a cover picture beside a video and, when that is another folder, in the show's folder.
 * Each folder is listed once into a map keyed by lower-case name, and candidate names are looked
 * up in order of preference, so the first usable file ends the search. Files that match by name
 * but fail the check are noted with their reason, and the search goes on.
 */
#include "core/tags/artwork_finder.h"

#include "core/tags/name_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace quillane {

namespace {
// A folder's files by lower-case name: pictures are named in any letter case.
QHash<QString, QString> files_by_lower_name(const QDir& folder) {
    QHash<QString, QString> files;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    // When two names differ only in letter case, the one listed later replaces the earlier.
    for (const QString& name : names)
        files.insert(name.toLower(), folder.filePath(name));
    return files;
}

// The order of this list is the order of preference. Names are lower-cased to match the keys of
// files_by_lower_name.
QStringList picture_names(const QString& video_base, std::optional<int> season) {
    QStringList stems = {video_base + QStringLiteral("-thumb"), video_base};
    // Season 1 gives "season01-poster"; season 0 is a value too and gives "season00-poster".
    if (season)
        stems << QStringLiteral("season%1-poster").arg(*season, 2, 10, QLatin1Char('0'));
    stems << QStringLiteral("poster") << QStringLiteral("folder") << QStringLiteral("cover");
    QStringList names;
    for (const QString& stem : stems)
        for (const char* suffix : {".jpg", ".jpeg", ".png"})
            names << stem.toLower() + QLatin1String(suffix);
    return names;
}
} // namespace

// Needs three bytes to tell a JPEG and eight for a PNG; a shorter or empty head matches neither.
std::optional<ImageKind> image_kind(const QByteArray& head) {
    if (head.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return ImageKind::Jpeg;
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return ImageKind::Png;
    return std::nullopt;
}

std::optional<QString> cover_problem(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("not found");
    // A file of exactly COVER_MAX_BYTES passes. Testing the size first spares opening a file that
    // is refused anyway.
    if (info.size() > COVER_MAX_BYTES)
        return QStringLiteral("larger than 10 MiB");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    if (!image_kind(file.read(8)))
        return QStringLiteral("not a JPEG or PNG image");
    return std::nullopt;
}

ArtworkChoice find_artwork(const QString& video_path, std::optional<int> season) {
    const QFileInfo video(video_path);
    QList<QDir> folders = {video.absoluteDir()};
    // A video outside a season folder has the same folder twice; adding it again would repeat each
    // rejected picture in passed_over.
    if (const QDir show(show_folder_of(video_path)); show != video.absoluteDir())
        folders << show;
    const QStringList names = picture_names(video.completeBaseName(), season);
    ArtworkChoice choice;
    for (const QDir& folder : folders) {
        const QHash<QString, QString> files = files_by_lower_name(folder);
        for (const QString& name : names) {
            const QString path = files.value(name);
            if (path.isEmpty())
                continue;
            if (const auto problem = cover_problem(path)) {
                choice.passed_over << QStringLiteral("%1: %2").arg(path, *problem);
                continue;
            }
            choice.path = path;
            return choice;
        }
    }
    // The path is still empty here, but passed_over tells why the pictures found were refused.
    return choice;
}

} // namespace quillane
