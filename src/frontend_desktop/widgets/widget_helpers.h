#pragma once

#include <QMargins>

#include <initializer_list>

class QDialog;
class QFrame;
class QLabel;
class QWheelEvent;
class QWidget;

namespace quillane {

// A sunken separator line; margins are the frame's content margins.
QFrame* build_h_line(const QMargins& margins);
QFrame* build_v_line(const QMargins& margins);

// After delay ms, gives widget the geometry (without frame) of the top-most widget above it, so
// that a dialog opens covering the main window. A widget without a parent keeps its geometry.
void set_top_parent_geometry(QWidget* widget, int delay = 1);

// Runs the dialog modally, enabled even when its parent window is disabled (busy): a window
// child of a disabled widget would otherwise open disabled, its buttons grey and Escape dead.
int exec_enabled(QDialog& dialog);

// Lets the wheel scroll the surrounding page instead of changing the widget's value.
void cancel_scroll_event(QWheelEvent* event);

// The label names the field for assistive technology (as its buddy); an editable combo box's
// text field, which takes the focus and is read on its own, gets the label's text as its name.
void label_field(QLabel* label, QWidget* field);

// Tab moves through the widgets in this order (Qt 6.4 takes them only in pairs).
void set_tab_order(std::initializer_list<QWidget*> widgets);

} // namespace quillane
