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
    // Offsets and sizes in 64 bits: a chunk size near 4 GiB must not wrap a 32-bit qsizetype
    // into a loop or a read before the buffer. A chunk that claims more than is left ends the walk.
    const quint64 end = quint64(headers.size());
    for (quint64 at = 0; at + 8 <= end;) {
        const qsizetype here = qsizetype(at);
        const quint64 chunk = le32(headers, here + 4);
        if (headers.mid(here, 4) == "LIST" && headers.mid(here + 8, 4) == "strl") {
            // "strl", then the "strh" chunk: its id and size, then the stream's fccType.
            if (at + 24 > end || headers.mid(here + 12, 4) != "strh")
                return std::nullopt;
            types.push_back(headers.mid(here + 20, 4));
        }
        const quint64 padded = chunk + (chunk & 1); // chunks are padded to even sizes
        if (padded >= end - at - 8)
            break;
        at += 8 + padded;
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
