#pragma once

#include <QString>

namespace quillane {

// Application identity, read by the configuration store, the logger and the window title.
inline const QString program_name = QStringLiteral("Quillane");

struct AppVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    QString to_text() const {
        return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    }
};

inline constexpr AppVersion app_version{2, 1, 2};

} // namespace quillane
