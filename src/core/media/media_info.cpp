#include "core/media/media_info.h"

#include "core/media/media_info_library.h"
#include "core/media/own_text_track.h"

#include <clocale>
#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace quillane {

void ensure_utf8_ctype() {
#ifndef _WIN32 // Windows builds of MediaInfo take wide paths directly.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
        if (std::setlocale(LC_CTYPE, name))
            return;
    }
#endif
}

MediaInfoReport read_media_info(const QString& file_path, StreamDisplay display) {
    ensure_utf8_ctype();
    const QString xml = MediaInfoLibrary::instance().oldxml_report(
        file_path, display == StreamDisplay::Legacy ? L"1" : L"0");
    return MediaInfoReport::from_oldxml(xml);
}

MediaInfoResult get_media_info(const QString& file_path) {
    MediaInfoResult result{read_media_info(file_path, StreamDisplay::Legacy), file_path};
    // MediaInfo's report is no verdict for these (it reads no track from them, and takes TTML
    // named .ttxt for a track MP4Box would drop): our own check decides.
    if (has_own_text_check(file_path)) {
        result.report.text_tracks.clear();
        if (std::optional<MediaInfoTrack> track = read_own_text_track(file_path).track)
            result.report.text_tracks.push_back(std::move(*track));
    }
    return result;
}

} // namespace quillane
