#pragma once

#include <QWidget>

namespace quillane {

class CodeEditor;

// The strip of line numbers at the left of a CodeEditor; the editor paints it.
class LineNumberArea : public QWidget {
    Q_OBJECT
public:
    explicit LineNumberArea(CodeEditor* editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeEditor* _editor;
};

} // namespace quillane
