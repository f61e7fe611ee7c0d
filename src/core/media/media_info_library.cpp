/*
 * Gets a file's OLDXML report from MediaInfoLib through functions looked up at run time.
 * oldxml_report takes the mutex, has _load fill the function pointers on first use, then takes one
 * handle through options, open, inform and close. The order matters: no pointer may be called
 * before _load has succeeded.
 */
#include "core/media/media_info_library.h"

#include "core/media/media_info.h"

#include <memory>

namespace quillane {

MediaInfoLibrary& MediaInfoLibrary::instance() {
#ifdef Q_OS_WIN
    static MediaInfoLibrary library(QStringLiteral("MediaInfo"), -1);
#else
    static MediaInfoLibrary library(QStringLiteral("mediainfo"), 0);
#endif
    return library;
}

MediaInfoLibrary::MediaInfoLibrary(QString name, int version) {
    // A negative version means the plain name with no version attached, as instance asks for on
    // Windows.
    if (version < 0)
        _library.setFileName(name);
    else
        _library.setFileNameAndVersion(name, version);
}

template <typename Fn> Fn MediaInfoLibrary::_resolve(const char* symbol) {
    auto fn = reinterpret_cast<Fn>(_library.resolve(symbol));
    if (!fn)
        throw MediaInfoError(
            QStringLiteral("The MediaInfo library %1 has no function %2; a newer MediaInfo "
                           "library is needed to inspect files.")
                .arg(_library.fileName(), QString::fromLatin1(symbol)));
    return fn;
}

void MediaInfoLibrary::_load() {
    if (_loaded)
        return;
    if (!_library.load())
        throw MediaInfoError(
            QStringLiteral("The MediaInfo library could not be loaded, so files cannot be "
                           "inspected. Install MediaInfoLib (libmediainfo). Details: %1")
                .arg(_library.errorString()));
    _new = _resolve<NewFn>("MediaInfo_New");
    _delete = _resolve<DeleteFn>("MediaInfo_Delete");
    _open = _resolve<OpenFn>("MediaInfo_Open");
    _close = _resolve<CloseFn>("MediaInfo_Close");
    _inform = _resolve<InformFn>("MediaInfo_Inform");
    _option = _resolve<OptionFn>("MediaInfo_Option");
    // Set only after every function is resolved: if a lookup throws, the next call repeats the
    // whole load instead of calling a null pointer.
    _loaded = true;
}

QString MediaInfoLibrary::oldxml_report(const QString& file_path,
                                        const wchar_t* legacy_stream_display) {
    // Covers _load as well as the handle's use. Declared before the handle, so the handle is
    // deleted while the lock is still held.
    std::lock_guard lock(_mutex);
    _load();
    const auto deleter = [this](void* handle) { _delete(handle); };
    // Deletes the handle on the throwing paths too; a null handle is never passed to _delete.
    const std::unique_ptr<void, decltype(deleter)> handle(_new(), deleter);
    if (!handle)
        throw MediaInfoError(QStringLiteral("MediaInfo could not start for: %1").arg(file_path));
    _option(handle.get(), L"Complete", L"1");
    _option(handle.get(), L"LegacyStreamDisplay", legacy_stream_display);
    _option(handle.get(), L"Inform", L"OLDXML");
    if (_open(handle.get(), file_path.toStdWString().c_str()) == 0)
        throw MediaInfoError(
            QStringLiteral("MediaInfo could not open the file: %1").arg(file_path));
    // The text belongs to the handle and lives until its next call: copy it first.
    const wchar_t* inform = _inform(handle.get(), 0);
    QString xml = inform ? QString::fromWCharArray(inform) : QString();
    _close(handle.get());
    return xml;
}

} // namespace quillane
