#pragma once

#include <QLibrary>
#include <QString>

#include <cstddef>
#include <mutex>

namespace quillane {

// MediaInfoLib opened through its C interface when the first file is inspected, not at start:
// the library and everything it links (network and crypto libraries among them) cost start-up
// time and memory that a run which never inspects a file should not pay.
class MediaInfoLibrary {
public:
    // The library the process uses: MediaInfoLib as the system installs it.
    static MediaInfoLibrary& instance();

    // name and version as QLibrary takes them ("mediainfo", 0 finds libmediainfo.so.0).
    MediaInfoLibrary(QString name, int version);
    MediaInfoLibrary(const MediaInfoLibrary&) = delete;
    MediaInfoLibrary& operator=(const MediaInfoLibrary&) = delete;

    // The complete OLDXML report of a file with the given LegacyStreamDisplay value ("1" or
    // "0"). Loads the library on the first call. Throws MediaInfoError when the library cannot
    // be loaded or lacks a function, or when it cannot open the file. Calls are serialised:
    // MediaInfoLib keeps these options process-wide, not per handle.
    QString oldxml_report(const QString& file_path, const wchar_t* legacy_stream_display);

private:
    using NewFn = void* (*)();
    using DeleteFn = void (*)(void*);
    using OpenFn = std::size_t (*)(void*, const wchar_t*);
    using CloseFn = void (*)(void*);
    using InformFn = const wchar_t* (*)(void*, std::size_t);
    using OptionFn = const wchar_t* (*)(void*, const wchar_t*, const wchar_t*);

    // Called with _mutex held.
    void _load();
    template <typename Fn> Fn _resolve(const char* symbol);

    std::mutex _mutex;
    QLibrary _library;
    bool _loaded = false;
    NewFn _new = nullptr;
    DeleteFn _delete = nullptr;
    OpenFn _open = nullptr;
    CloseFn _close = nullptr;
    InformFn _inform = nullptr;
    OptionFn _option = nullptr;
};

} // namespace quillane
