// get_media_info on a real MP4 against MediaInfoLib's own Open + Inform of the same file with
// the same options: what parsing the report into the model costs on top.

#include "bench_timing.h"
#include "core/media/media_info.h"

#include <MediaInfo/MediaInfo.h>

#include <QString>

int main() {
    const QString path = QStringLiteral(QUILLANE_BENCH_MEDIA "/video.mp4");
    quillane::ensure_utf8_ctype();
    auto ours = [&] {
        const auto result = quillane::get_media_info(path);
        if (result.report.audio_tracks.size() != 2)
            std::abort();
    };
    auto baseline = [&] {
        MediaInfoLib::MediaInfo media_info;
        media_info.Option(L"Complete", L"1");
        media_info.Option(L"LegacyStreamDisplay", L"1");
        media_info.Option(L"Inform", L"OLDXML");
        if (media_info.Open(path.toStdWString()) == 0 || media_info.Inform().empty())
            std::abort();
        media_info.Close();
    };
    ours(); // warm the file cache and the library
    baseline();
    bench::report("media_info_parse", bench::median_ratio(31, ours, baseline), 1.5);
}
