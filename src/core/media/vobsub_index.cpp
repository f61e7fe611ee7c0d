#include "core/media/vobsub_index.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillane {

namespace {
// Files larger than this are no index; the first lines say what a file is.
constexpr qint64 MAX_INDEX_SIZE = 16 * 1024 * 1024;

OwnTextTrack refused(const QString& why) {
    return {std::nullopt, QStringLiteral("It is not a VobSub index: %1.").arg(why)};
}

// Why MP4Box will not find the index's pictures, in a sentence; empty when it will. MP4Box opens
// the index's name with its last suffix replaced by ".sub" in lower case (X.IDX reads X.sub) and
// nothing else, so X.SUB beside X.idx is found only where the file system ignores letter case.
// The check opens that same name, and so finds what MP4Box will.
QString missing_pictures(const QString& index_path) {
    const QFileInfo index(index_path);
    const QString wanted = index.completeBaseName() + QStringLiteral(".sub");
    const QDir folder = index.dir();
    if (QFileInfo(folder.filePath(wanted)).isFile())
        return QString();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return QStringLiteral("MP4Box cannot open its pictures: they are in %1, and MP4Box "
                                  "reads only %2 (the letter case differs). Rename the file to %2.")
                .arg(name, wanted);
    }
    return QStringLiteral("It is not a VobSub index: its pictures, %1, are not beside it.")
        .arg(wanted);
}
} // namespace

OwnTextTrack read_vobsub_index(const QString& file_path) {
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("It cannot be read: %1.").arg(file.errorString())};
    if (file.size() > MAX_INDEX_SIZE)
        return refused(QStringLiteral("it is larger than any index"));
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.first().startsWith(QLatin1String("# VobSub index file, v")))
        return refused(QStringLiteral("its first line is not \"# VobSub index file, v7 ...\""));
    static const QRegularExpression timestamp(
        QStringLiteral("^timestamp:\\s*\\d+:\\d+:\\d+:\\d+,\\s*filepos:\\s*[0-9a-fA-F]+\\s*$"));
    int pictures = 0;
    for (const QString& line : lines)
        pictures += timestamp.match(line).hasMatch() ? 1 : 0;
    if (pictures == 0)
        return refused(QStringLiteral("it lists no picture (no \"timestamp: ..., filepos: ...\" "
                                      "line)"));
    if (const QString missing = missing_pictures(file_path); !missing.isEmpty())
        return {std::nullopt, missing};
    MediaInfoTrack track(QStringLiteral("Text"));
    track.add_rendering(QStringLiteral("format"), QStringLiteral("VobSub"));
    track.add_rendering(QStringLiteral("count_of_elements"), QString::number(pictures));
    return {track, QString()};
}

} // namespace quillane
