/*
 * Asks the operating system for the program's own path, so it needs neither argv nor an
 * application object.
 */
#include "core/settings/executable_path.h"

#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#include <vector>
#endif

namespace quillane {

QString executable_path() {
#if defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(n))).absoluteFilePath();
#elif defined(Q_OS_MACOS)
    uint32_t size = 0;
    // With size 0 this call fails but stores the needed length in size, so the buffer for the
    // second call fits.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    _NSGetExecutablePath(buffer.data(), &size);
    return QFileInfo(QString::fromUtf8(buffer.data())).canonicalFilePath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

} // namespace quillane
