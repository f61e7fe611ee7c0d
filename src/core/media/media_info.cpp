#include "core/media/media_info.h"

#include <MediaInfo/MediaInfo.h>

#include <clocale>
#include <cstring>
#include <mutex>

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace quillane {

namespace {
// MediaInfoLib keeps "Complete", "Inform" and "LegacyStreamDisplay" in one process-wide
// configuration, not per object: two reports made at once could take each other's options.
std::mutex& media_info_mutex() {
    static std::mutex mutex;
    return mutex;
}
} // namespace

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
    QString xml;
    {
        std::lock_guard lock(media_info_mutex());
        MediaInfoLib::MediaInfo media_info;
        media_info.Option(L"Complete", L"1");
        media_info.Option(L"LegacyStreamDisplay", display == StreamDisplay::Legacy ? L"1" : L"0");
        media_info.Option(L"Inform", L"OLDXML");
        if (media_info.Open(file_path.toStdWString()) == 0)
            throw MediaInfoError(
                QStringLiteral("MediaInfo could not open the file: %1").arg(file_path));
        xml = QString::fromStdWString(media_info.Inform());
        media_info.Close();
    }
    return MediaInfoReport::from_oldxml(xml);
}

MediaInfoResult get_media_info(const QString& file_path) {
    return MediaInfoResult{read_media_info(file_path, StreamDisplay::Legacy), file_path};
}

} // namespace quillane
