/*
 * Sets up a combo box as a pick-only list or a completing text box, checks typed text when editing
 * ends and can turn the wheel off.
 */
#include "frontend_desktop/widgets/custom_combo_box.h"

#include "frontend_desktop/widgets/widget_helpers.h"

#include <QCompleter>
#include <QLineEdit>
#include <QWheelEvent>

namespace quillane {

CustomComboBox::CustomComboBox(const CustomComboBoxOptions& options, QWidget* parent)
    : QComboBox(parent), _completer_strict(options.completer_strict),
      _disable_mouse_wheel(options.disable_mouse_wheel) {
    // Must come first: the line edit and the completer used below exist only in an editable box.
    setEditable(true);
    setMaxVisibleItems(options.max_items);
    if (!options.completer) {
        lineEdit()->setFrame(false);
        lineEdit()->setReadOnly(true);
        return;
    }
    setInsertPolicy(QComboBox::NoInsert);
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &CustomComboBox::checkEnteredText);
}

void CustomComboBox::checkEnteredText() {
    if (!_completer_strict)
        return;
    // Letter case counts: "mp4" typed against an entry "MP4" is not found and selects entry 0.
    if (findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        setCurrentIndex(0);
}

void CustomComboBox::wheelEvent(QWheelEvent* event) {
    if (_disable_mouse_wheel)
        cancel_scroll_event(event);
    else
        QComboBox::wheelEvent(event);
}

} // namespace quillane
