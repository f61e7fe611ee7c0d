#pragma once

#include <QDialog>
#include <QSize>

namespace quillane {

class CodeEditor;

// Shows a long error text that can be scrolled, selected and copied.
class ScrollableErrorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize DEFAULT_SIZE{400, 500};

    // With a parent the dialog takes parent_percentage % of the parent's width and height.
    explicit ScrollableErrorDialog(const QString& error_message,
                                   const QString& title = QStringLiteral("Error"),
                                   int parent_percentage = 75, QWidget* parent = nullptr);

    CodeEditor* text_edit() const { return _text_edit; }

private:
    CodeEditor* _text_edit;
};

} // namespace quillane
