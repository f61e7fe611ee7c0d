/*
 * Takes its width and its painting from the CodeEditor that is also its parent, keeping no state
 * but that pointer.
 */
#include "frontend_desktop/widgets/line_number_area.h"

#include "frontend_desktop/widgets/code_editor.h"

namespace quillane {

LineNumberArea::LineNumberArea(CodeEditor* editor) : QWidget(editor), _editor(editor) {}

QSize LineNumberArea::sizeHint() const {
    return {_editor->line_number_area_width(), 0};
}

void LineNumberArea::paintEvent(QPaintEvent* event) {
    _editor->line_number_area_paint_event(event);
}

} // namespace quillane
