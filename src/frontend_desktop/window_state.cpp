/*
 * Carries the main window's geometry and page between the window and the configuration, one
 * function for each direction.
 */
#include "frontend_desktop/window_state.h"

#include "core/config.h"
#include "core/logger.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"

namespace quillane {

void restore_window_state(MainWindow& window, const Config& conf) {
    const QByteArray geometry = conf.window_geometry();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
    // With four pages, only 1 to 3 are applied; an absent, negative or too large number leaves the
    // page alone.
    const std::optional<int> page = conf.window_page();
    // The first page is there and shown anyway.
    if (page && *page > 0 && *page < window.stacked_widget->count())
        window.show_page(*page);
}

void store_window_state(const MainWindow& window, Config& conf) {
    // The steps run in order, so if setting a value throws, the save is skipped.
    try {
        conf.set_window_geometry(window.saveGeometry());
        conf.set_window_page(window.stacked_widget->currentIndex());
        conf.save();
    } catch (const std::exception& e) {
        LOG().warning(QStringLiteral("Could not keep the window's size and page: %1")
                          .arg(QString::fromUtf8(e.what())),
                      LogSource::FE);
    }
}

} // namespace quillane
