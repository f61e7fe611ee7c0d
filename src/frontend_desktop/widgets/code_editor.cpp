/*
 * Builds a plain-text editor whose numbered strip, current-line highlight and pop-out button exist
 * only when the options ask for them. Qt's block-count, update and cursor signals keep the strip
 * and the highlight current; the strip draws through line_number_area_paint_event(), which reads
 * the editor's own text layout. Both use _colors, reloaded when the palette changes. Tab keys pass
 * through keyPressEvent(), which either inserts spaces or has modify_indentation() rewrite whole
 * lines. The pop-out runs a second editor in a modal dialog and copies its text back on
 * acceptance.
 */
#include "frontend_desktop/widgets/code_editor.h"

#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"
#include "frontend_desktop/widgets/line_number_area.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {
const QString PREFERRED_MONO_FAMILY = QStringLiteral("Fira Mono");
constexpr int POP_OUT_BUTTON_SIZE = 20;
constexpr int POP_OUT_DIALOG_BUTTON_WIDTH = 150;
const QString POP_OUT_BUTTON_STYLE = QStringLiteral(
    "QPushButton { border: none; }"
    "QPushButton:hover { background-color: rgba(31, 123, 228, 0.95); border-radius: 2px; "
    "border: 1px solid #5f5f5fc9; }");

// Counts characters, not columns: a tab is 1, so dedenting "\t\tx" by 4 finds 2 and removes both
// tabs. A line of nothing but whitespace gives its full length.
int leading_whitespace(const QString& line) {
    int count = 0;
    while (count < line.size() && line.at(count).isSpace())
        ++count;
    return count;
}
} // namespace

CodeEditor::CodeEditor(const CodeEditorOptions& options, QWidget* parent)
    : QPlainTextEdit(parent), _options(options) {
    // Set first, so the explicit settings below win over a property of the same kind, and a
    // read-only property is already in force when the highlight is first computed.
    for (auto it = options.properties.cbegin(); it != options.properties.cend(); ++it)
        setProperty(it.key().toUtf8().constData(), it.value());
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The font has to be in place before the strip is sized, since the strip's width is measured
    // with the editor's font metrics.
    if (options.mono_font)
        set_monospace_font();
    if (!options.wrap_text)
        setLineWrapMode(QPlainTextEdit::NoWrap);
    _colors = get_theme_colors();

    if (options.line_numbers) {
        _line_number_area = new LineNumberArea(this);
        connect(this, &QPlainTextEdit::blockCountChanged, this,
                &CodeEditor::update_line_number_area_width);
        connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::update_line_number_area);
        connect(this, &QPlainTextEdit::cursorPositionChanged, this,
                &CodeEditor::highlight_current_line);
        // The signals above report later changes only, so the starting margin and highlight are
        // set once by hand.
        update_line_number_area_width();
        highlight_current_line();
    }
    if (options.pop_out_expansion) {
        build_pop_out_button();
        // The editor filters its own events, which is how eventFilter() sees the mouse enter and
        // leave.
        installEventFilter(this);
    }
}

void CodeEditor::set_monospace_font() {
    if (QFontDatabase::families().contains(PREFERRED_MONO_FAMILY))
        setFont(QFont(PREFERRED_MONO_FAMILY));
    else
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

CodeEditor::ThemeColors CodeEditor::get_theme_colors() {
    // color_scheme() needs the application object, so without one the light colours are used. An
    // Unknown scheme also ends up light.
    if (!qApp)
        return LIGHT_THEME;
    return color_scheme().current() == ColorScheme::Scheme::Dark ? DARK_THEME : LIGHT_THEME;
}

int CodeEditor::line_number_area_width() const {
    const int digits = std::max(LINE_AREA_STARTING_DIGIT_WIDTH,
                                int(QString::number(std::max(1, blockCount())).size()));
    return 3 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void CodeEditor::update_line_number_area_width() {
    setViewportMargins(line_number_area_width(), 0, 0, 0);
}

// Follows the text viewport: a vertical scroll by dy moves the strip's pixels along, and any other
// update repaints just the same rows of the strip.
void CodeEditor::update_line_number_area(const QRect& rect, int dy) {
    if (dy != 0)
        _line_number_area->scroll(0, dy);
    else
        _line_number_area->update(0, rect.y(), _line_number_area->width(), rect.height());
    // A request covering the whole viewport can follow a font change, which alters the digit width
    // without changing the line count.
    if (rect.contains(viewport()->rect()))
        update_line_number_area_width();
}

void CodeEditor::highlight_current_line() {
    QList<QTextEdit::ExtraSelection> selections;
    // A read-only editor passes on an empty list, which also removes a highlight set while it was
    // still editable.
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(_colors.box_color);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        // Only the line holding the cursor is marked, even when the user's selection spans several
        // lines.
        selection.cursor.clearSelection();
        selections.append(selection);
    }
    setExtraSelections(selections);
}

void CodeEditor::line_number_area_paint_event(QPaintEvent* event) {
    QPainter painter(_line_number_area);
    painter.fillRect(event->rect(), _colors.box_color);
    painter.setPen(_colors.font_color);

    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    // The strip and the viewport start at the same height, as the viewport's top margin is 0, so
    // this viewport coordinate serves for the strip too.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int line_height = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        // Hidden blocks are not drawn but still counted, so later numbers stay true to the
        // document. A wrapped block gets one number, beside its first row.
        if (block.isVisible()) {
            painter.drawText(0, int(top), _line_number_area->width(), line_height, Qt::AlignRight,
                             QString::number(number + 1));
        }
        top += blockBoundingRect(block).height();
        block = block.next();
        ++number;
    }
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // The strip lies in the left margin that setViewportMargins() keeps free, and must be given
    // its place again on each resize. It is null when line numbers are off.
    if (_line_number_area) {
        const QRect area = contentsRect();
        _line_number_area->setGeometry(
            QRect(area.left(), area.top(), line_number_area_width(), area.height()));
    }
    if (_pop_out_button)
        _pop_out_button->move(1, 1);
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
    // Shift+Tab may arrive as its own key, Backtab, or as Tab with the Shift modifier; both count.
    const bool back_tab = event->key() == Qt::Key_Backtab ||
                          (event->key() == Qt::Key_Tab && event->modifiers() & Qt::ShiftModifier);
    // Tab indents, so the keyboard needs another way out: Ctrl+Tab on, Ctrl+Shift+Tab back.
    if ((event->key() == Qt::Key_Tab || back_tab) && event->modifiers() & Qt::ControlModifier) {
        // QWidget's version is named because QPlainTextEdit's own refuses to move the focus while
        // Tab is a typing key. This branch comes first, or Ctrl+Shift+Tab would dedent.
        QWidget::focusNextPrevChild(!back_tab);
        return;
    }
    if (back_tab) {
        modify_indentation(-TAB_WIDTH);
        return;
    }
    if (event->key() == Qt::Key_Tab) {
        // Without a selection, four spaces go in at the cursor whatever its column: from column 2
        // it moves to 6, not to the next multiple of 4.
        if (textCursor().hasSelection())
            modify_indentation(TAB_WIDTH);
        else
            insertPlainText(QString(TAB_WIDTH, QLatin1Char(' ')));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Widens the selection to whole lines, edits them as a list of strings and writes them back in one
// insertion. With no selection this is the cursor's line; a selection that ends at column 0 of a
// line includes that line.
void CodeEditor::modify_indentation(int amount) {
    QTextCursor cursor = textCursor();
    const int selection_start = cursor.selectionStart();
    const int selection_end = cursor.selectionEnd();

    // The anchor must land on the start of the first line before the position moves to the end of
    // the last one with KeepAnchor; the other order would lose the range.
    cursor.setPosition(selection_start);
    cursor.movePosition(QTextCursor::StartOfBlock);
    const int covered_start = cursor.position();
    cursor.setPosition(selection_end, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);

    // QTextCursor gives line breaks as U+2029.
    QStringList lines = cursor.selectedText().split(QChar::ParagraphSeparator);
    // A dedent takes no more than the whitespace a line has: at -4, a line with 2 leading spaces
    // loses 2 and one with 6 keeps 2.
    for (QString& line : lines) {
        if (amount > 0)
            line.prepend(QString(amount, QLatin1Char(' ')));
        else if (amount < 0)
            line.remove(0, std::min(-amount, leading_whitespace(line)));
    }

    cursor.beginEditBlock();
    cursor.insertText(lines.join(QLatin1Char('\n')));
    cursor.endEditBlock();

    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: "ab\ncd" counts 6 and ends at 5. The rewritten lines are then selected again, so
    // repeated Tab presses act on the same lines.
    const int last = document()->characterCount() - 1;
    const int inserted_end = cursor.position();
    cursor.setPosition(std::clamp(covered_start, 0, last));
    cursor.setPosition(std::clamp(inserted_end, 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CodeEditor::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // Without the strip there is no highlight either, so neither colours nor read-only state
    // matter here.
    if (!_line_number_area)
        return;
    if (event->type() == QEvent::PaletteChange) {
        _colors = get_theme_colors();
        highlight_current_line();
        _line_number_area->update();
    } else if (event->type() == QEvent::ReadOnlyChange) {
        highlight_current_line();
    }
}

void CodeEditor::build_pop_out_button() {
    _pop_out_button = new QPushButton(this);
    _pop_out_button->setFixedSize(POP_OUT_BUTTON_SIZE, POP_OUT_BUTTON_SIZE);
    _pop_out_button->setToolTip(QStringLiteral("Expand Editor"));
    _pop_out_button->setAccessibleName(_pop_out_button->toolTip());
    _pop_out_button->setCursor(Qt::PointingHandCursor);
    _pop_out_button->setStyleSheet(POP_OUT_BUTTON_STYLE);
    IconThemeSwap().register_widget(_pop_out_button, QStringLiteral("ph.arrows-out-light"),
                                    QSize(POP_OUT_BUTTON_SIZE, POP_OUT_BUTTON_SIZE));
    // Stays hidden until the mouse enters the editor.
    _pop_out_button->hide();
    connect(_pop_out_button, &QPushButton::clicked, this, &CodeEditor::expand_editor_popup);
}

bool CodeEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && _pop_out_button) {
        if (event->type() == QEvent::Enter)
            _pop_out_button->show();
        else if (event->type() == QEvent::Leave)
            _pop_out_button->hide();
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

// exec() blocks until the dialog closes. The large editor is a child of the dialog on the stack,
// so its text has to be read before this function returns.
void CodeEditor::expand_editor_popup() {
    QDialog dialog(this);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowMaximizeButtonHint);
    dialog.setWindowTitle(_options.pop_out_name.isEmpty() ? QStringLiteral("Editor")
                                                          : _options.pop_out_name);
    if (_options.pop_out_geometry)
        dialog.setGeometry(*_options.pop_out_geometry);
    set_top_parent_geometry(&dialog);

    CodeEditorOptions large_options = _options;
    // The copy keeps fonts, wrapping and extra properties, but without this the large editor would
    // offer a pop-out of its own.
    large_options.pop_out_expansion = false;
    auto* large_editor = new CodeEditor(large_options, &dialog);
    large_editor->setPlainText(toPlainText());

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setFixedWidth(POP_OUT_DIALOG_BUTTON_WIDTH);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* okay = new QPushButton(QStringLiteral("Okay"), &dialog);
    okay->setFixedWidth(POP_OUT_DIALOG_BUTTON_WIDTH);
    connect(okay, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(okay);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(large_editor);
    layout->addLayout(buttons);

    // Cancel or closing the dialog leaves the text untouched. Acceptance replaces the whole
    // document, which also clears its undo history.
    if (dialog.exec() == QDialog::Accepted)
        setPlainText(large_editor->toPlainText());
}

} // namespace quillane
