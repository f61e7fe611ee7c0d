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

// The .sub beside the index, in the letter case it has on disk.
QString picture_file(const QString& index_path) {
    const QFileInfo index(index_path);
    for (const char* suffix : {".sub", ".SUB", ".Sub"}) {
        const QString candidate = index.dir().filePath(index.completeBaseName() +
                                                       QLatin1String(suffix));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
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
    if (picture_file(file_path).isEmpty())
        return refused(QStringLiteral("its pictures, %1.sub, are not beside it")
                           .arg(QFileInfo(file_path).completeBaseName()));
    MediaInfoTrack track(QStringLiteral("Text"));
    track.add_rendering(QStringLiteral("format"), QStringLiteral("VobSub"));
    track.add_rendering(QStringLiteral("count_of_elements"), QString::number(pictures));
    return {track, QString()};
}

} // namespace quillane
