/*
 * Builds a dialog around a read-only, wrapping, monospaced editor that holds the error text, above
 * one button that copies the text and one that closes the dialog.
 */
#include "frontend_desktop/widgets/scrollable_error_dialog.h"

#include "frontend_desktop/widgets/code_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

ScrollableErrorDialog::ScrollableErrorDialog(const QString& error_message, const QString& title,
                                             int parent_percentage, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    if (parent) {
        // For a parent of 1000 by 701 pixels and 75 percent, the dialog gets 750 by 525: 701 * 75
        // is 52575, and the integer division by 100 drops the rest.
        const QSize parent_size = parent->geometry().size();
        // Cut down to whole pixels, never rounded up.
        resize(parent_size.width() * parent_percentage / 100,
               parent_size.height() * parent_percentage / 100);
    } else {
        resize(DEFAULT_SIZE);
    }

    CodeEditorOptions options;
    options.line_numbers = false;
    options.wrap_text = true;
    options.mono_font = true;
    _text_edit = new CodeEditor(options, this);
    _text_edit->setReadOnly(true);
    _text_edit->setAccessibleName(QStringLiteral("Message"));
    _text_edit->setPlainText(error_message);

    auto* copy_button = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    // The text is read from the editor at each click, so a text changed through text_edit() after
    // construction is the one copied.
    connect(copy_button, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(_text_edit->toPlainText()); });
    auto* close_button = new QPushButton(QStringLiteral("Close"), this);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(copy_button);
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    // The stretch of 1 gives extra height to the editor while the buttons keep theirs.
    layout->addWidget(_text_edit, 1);
    layout->addLayout(buttons);
}

} // namespace quillane
