#pragma once

#include <QKeySequence>

namespace quillane {

class MainWindow;

// The keys that walk the main window's pages: Ctrl+1 ... Ctrl+7 show a page, Ctrl+PgUp and
// Ctrl+PgDn the one before or after (stopping at the first and the last). The navigation shows
// them in its tooltips.
QKeySequence page_shortcut(int page_index);
inline const QKeySequence PREVIOUS_PAGE_SHORTCUT{Qt::CTRL | Qt::Key_PageUp};
inline const QKeySequence NEXT_PAGE_SHORTCUT{Qt::CTRL | Qt::Key_PageDown};

// Installs the page keys on the window. A page shown by key takes the keyboard focus on its first
// control, so that Tab goes on from there.
void install_page_shortcuts(MainWindow& window);

} // namespace quillane
