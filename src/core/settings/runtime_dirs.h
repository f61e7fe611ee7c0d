#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quillane {

struct RuntimeDirs {
    QString current_dir;
    QString runtime_dir;
    QString config_dir;
    bool is_portable_mode() const { return config_dir == runtime_dir; }
};

class RuntimeDirError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

// The rules for both kinds of run, with every outside input passed in (tests use this).
// user_config_dir is asked only for an installed, non-portable run; that directory is created
// (with parents) and a RuntimeDirError names it and the reason when that fails.
RuntimeDirs compute_runtime_dirs(bool installed, const QString& executable_dir,
                                 const QString& working_dir, const QByteArray& portable_mode,
                                 const std::function<QString()>& user_config_dir);

// The per-user directory: ~/.config/Quillane, %LOCALAPPDATA%/Quillane/Quillane,
// ~/Library/Application Support/Quillane.
QString user_config_directory();

// The per-user state directory: $XDG_STATE_HOME/Quillane (normally ~/.local/state/Quillane);
// elsewhere the per-user configuration directory.
QString user_state_directory();

// Where a run's log files go: RUNTIME_DIR/logs when that folder can be created and written (a
// development run, a portable or unpacked install), else "logs" in the per-user state directory,
// because a system-wide install cannot write beside its executable. Creates neither.
QString log_directory(const QString& runtime_dir, const std::function<QString()>& user_state_dir);

// The process-wide values, decided once on first use from the real environment.
const RuntimeDirs& runtime_dirs();
inline const QString& CURRENT_DIR() {
    return runtime_dirs().current_dir;
}
inline const QString& RUNTIME_DIR() {
    return runtime_dirs().runtime_dir;
}
inline const QString& CONFIG_DIR() {
    return runtime_dirs().config_dir;
}
inline bool IS_PORTABLE_MODE() {
    return runtime_dirs().is_portable_mode();
}

} // namespace quillane
