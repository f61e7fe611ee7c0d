#pragma once

namespace quillane {

class Config;
class MainWindow;

// The main window's size, position and page as it was last closed, kept in the settings file
// ([window] geometry and page). Restored before the window is first shown; a stored page that
// no longer exists, or a geometry Qt cannot read, leaves the defaults.
void restore_window_state(MainWindow& window, const Config& conf);
// Stores them and saves the settings file. A failure to write is logged and goes no further:
// the window is gone by then.
void store_window_state(const MainWindow& window, Config& conf);

} // namespace quillane
