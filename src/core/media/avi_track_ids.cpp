#include "core/media/avi_track_ids.h"

#include <QFile>

#include <vector>

namespace quillane {

namespace {
// The stream headers sit at the start; an AVI whose header list is larger is not read.
constexpr quint32 MAX_HEADER_LIST = 1024 * 1024;

quint32 le32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The fccType of every stream ("vids", "auds", ...) in file order, from the RIFF header list
// "hdrl" and its "strl" lists, each opening with its "strh" chunk.
std::optional<std::vector<QByteArray>> stream_types(QFile& file) {
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ")
        return std::nullopt;
    const QByteArray list = file.read(12);
    if (list.size() < 12 || !list.startsWith("LIST") || list.mid(8, 4) != "hdrl")
        return std::nullopt;
    const quint32 size = le32(list, 4);
    if (size < 4 || size > MAX_HEADER_LIST)
        return std::nullopt;
    const QByteArray headers = file.read(size - 4);
    std::vector<QByteArray> types;
    for (qsizetype at = 0; at + 8 <= headers.size();) {
        const quint32 chunk = le32(headers, at + 4);
        if (headers.mid(at, 4) == "LIST" && headers.mid(at + 8, 4) == "strl") {
            // "strl", then the "strh" chunk: its id and size, then the stream's fccType.
            if (at + 24 > headers.size() || headers.mid(at + 12, 4) != "strh")
                return std::nullopt;
            types.push_back(headers.mid(at + 20, 4));
        }
        at += 8 + qsizetype(chunk) + (chunk & 1); // chunks are padded to even sizes
    }
    return types;
}
} // namespace

std::optional<int> avi_mp4box_audio_id(const QString& avi_path, int stream_id) {
    QFile file(avi_path);
    if (stream_id < 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<std::vector<QByteArray>> types = stream_types(file);
    if (!types || size_t(stream_id) >= types->size() || (*types)[stream_id] != "auds")
        return std::nullopt;
    int audio_before = 0;
    for (int i = 0; i < stream_id; ++i)
        audio_before += (*types)[i] == "auds" ? 1 : 0;
    return 2 + audio_before;
}

} // namespace quillane
