/*
 * Exercises the code editor through key presses, selections and its pop-out dialog, and compares
 * the resulting text, widths and colours. The helpers place a selection, build long documents and
 * answer a modal dialog that would otherwise block the test. The colour scheme is shared by the
 * whole process, so it is put back to light before each test and row, while editors are created
 * fresh.
 */
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/line_number_area.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quillane;

namespace {
// Positions count characters from the start of the text, a line break being one. The first call
// drops the anchor at start, the second drags to end. textCursor() returns a copy, so nothing
// changes until it is set back.
void select(CodeEditor& editor, int start, int end) {
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

// Joined without a trailing newline, which would add an empty block: 99 gives 99 lines, not 100.
QString numbered_lines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("CHAPTER%1=00:00:00.000").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Answers the next modal dialog: puts text into its editor (unless empty) and clicks a button.
void answer_next_dialog(const QString& new_text, const QString& button_text) {
    // Must be queued before the dialog opens. The timer fires inside the dialog's own event loop,
    // after this function has returned, hence the captures by value.
    QTimer::singleShot(0, [new_text, button_text] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto* editor = dialog->findChild<CodeEditor*>();
        QVERIFY(editor);
        if (!new_text.isEmpty())
            editor->setPlainText(new_text);
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == button_text)
                button->click();
    });
}
} // namespace

class TestCodeEditor : public QObject {
    Q_OBJECT
private slots:
    void init() { color_scheme().set(ColorScheme::Scheme::Light); }

    void keys_indent_whole_lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("expected");
        // Tab adds a fixed four spaces and does not align to a column: from column 3, a stop at 4
        // would need just one.
        QTest::newRow("tab inserts four spaces mid-line")
            << "abcdef" << 3 << 3 << false << "abc    def";
        QTest::newRow("tab inserts four spaces after one") << " x" << 1 << 1 << false << "     x";
        QTest::newRow("shift-tab removes two spaces") << "  x" << 3 << 3 << true << "x";
        QTest::newRow("shift-tab removes a tab") << "\tx\ty" << 0 << 0 << true << "x\ty";
        QTest::newRow("shift-tab leaves a bare line") << "x" << 1 << 1 << true << "x";
        QTest::newRow("shift-tab removes four of six") << "      x" << 0 << 0 << true << "  x";
        // Up to four leading characters go, and a tab is one of them: space, tab, space makes
        // three, so all are removed.
        QTest::newRow("shift-tab counts a tab as one") << " \t x" << 0 << 0 << true << "x";
        QTest::newRow("empty middle line indented")
            << "a\n\nc" << 0 << 4 << false << "    a\n    \n    c";
        // Position 2 is the start of b, so b is indented although no character of it is selected.
        QTest::newRow("selection ending at a line start covers it")
            << "a\nb\nc" << 0 << 2 << false << "    a\n    b\nc";
        QTest::newRow("empty last line kept") << "a\nb\n"
                                              << 0 << 4 << false << "    a\n    b\n    ";
        QTest::newRow("partial selection covers whole lines")
            << "one\ntwo\nthree" << 5 << 9 << false << "one\n    two\n    three";
        QTest::newRow("dedent selection") << "    a\n  b\nc" << 0 << 10 << true << "a\nb\nc";
    }
    void keys_indent_whole_lines() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, shift);
        QFETCH(QString, expected);
        CodeEditor editor;
        editor.setPlainText(text);
        select(editor, start, end);
        // Qt turns a real Shift+Tab into Key_Backtab; Key_Tab with a Shift modifier has its own
        // test below.
        QTest::keyClick(&editor, shift ? Qt::Key_Backtab : Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), expected);
    }

    void block_indent_selects_lines_and_undoes_in_one_step() {
        CodeEditor editor;
        const QString text = QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nX");
        editor.setPlainText(text);
        select(editor, 3, 25); // from inside line 1 to inside line 2
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.textCursor().selectedText(),
                 QStringLiteral("    CHAPTER01=00:00:00.000\u2029    CHAPTER01NAME=Intro"));
        editor.undo();
        QCOMPARE(editor.toPlainText(), text);
        // setPlainText() clears the undo history, so an empty history after one undo proves that
        // both lines were indented in a single step.
        QVERIFY(!editor.document()->isUndoAvailable());
    }

    void shift_tab_with_modifier_also_dedents() {
        CodeEditor editor;
        editor.setPlainText(QStringLiteral("    x"));
        QTest::keyClick(&editor, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(editor.toPlainText(), QStringLiteral("x"));
    }

    void strip_widens_at_line_one_hundred() {
        CodeEditor editor;
        const int nine = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
        editor.setPlainText(QString());
        QCOMPARE(editor.line_number_area_width(), 3 + 2 * nine);
        editor.setPlainText(numbered_lines(99));
        QCOMPARE(editor.line_number_area_width(), 3 + 2 * nine);
        // The viewport's x may also include the frame, so only a lower bound is checked here; the
        // shift by one digit is checked exactly below.
        const int text_left = editor.viewport()->x();
        QVERIFY(text_left >= 3 + 2 * nine);
        editor.appendPlainText(QStringLiteral("CHAPTER100=01:00:00.000"));
        QCOMPARE(editor.line_number_area_width(), 3 + 3 * nine);
        QCOMPARE(editor.viewport()->x(), text_left + nine); // the text moved right
    }

    void current_line_highlight_only_when_editable() {
        CodeEditor editor;
        editor.setPlainText(QStringLiteral("a\nb"));
        QCOMPARE(editor.extraSelections().size(), 1);
        QCOMPARE(editor.extraSelections().first().format.background().color(),
                 QColor(0xe6, 0xe6, 0xe6));
        // The highlight goes at once, and moving the cursor must not bring it back.
        editor.setReadOnly(true);
        QVERIFY(editor.extraSelections().isEmpty());
        editor.moveCursor(QTextCursor::End);
        QVERIFY(editor.extraSelections().isEmpty());

        CodeEditorOptions plain;
        // Without line numbers the highlight is off too, even in an editable editor.
        plain.line_numbers = false;
        CodeEditor without(plain);
        QVERIFY(without.extraSelections().isEmpty());
        QVERIFY(!without.findChild<LineNumberArea*>());
    }

    void colours_follow_the_scheme() {
        CodeEditor editor;
        editor.setPlainText(QStringLiteral("a"));
        editor.resize(300, 200);
        color_scheme().set(ColorScheme::Scheme::Dark);
        QTRY_COMPARE(editor.extraSelections().first().format.background().color(),
                     QColor(0x62, 0x62, 0x62));
        auto* strip = editor.findChild<LineNumberArea*>();
        const QImage image = strip->grab().toImage();
        // Near the bottom, below the single line of text, so the pixel is background and not part
        // of a digit.
        QCOMPARE(QColor(image.pixel(1, image.height() - 2)), QColor(0x62, 0x62, 0x62));
        QCOMPARE(CodeEditor::get_theme_colors().font_color, QColor(0xa5, 0xa5, 0xa5));
        color_scheme().set(ColorScheme::Scheme::Light);
        QTRY_COMPARE(editor.extraSelections().first().format.background().color(),
                     QColor(0xe6, 0xe6, 0xe6));
    }

    void pop_out_okay_replaces_and_cancel_keeps_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // Both rows type the same new text; the button alone decides whether it reaches the
        // editor.
        QTest::newRow("okay") << "Okay"
                              << "CHAPTER01=00:00:05.000";
        QTest::newRow("cancel") << "Cancel"
                                << "CHAPTER01=00:00:00.000";
    }
    void pop_out_okay_replaces_and_cancel_keeps() {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        CodeEditorOptions options;
        options.pop_out_expansion = true;
        options.pop_out_name = QStringLiteral("Chapters");
        CodeEditor editor(options);
        editor.setPlainText(QStringLiteral("CHAPTER01=00:00:00.000"));
        QString seen_title;
        QString seen_text;
        // Queued before answer_next_dialog(), so it reads the dialog's text before that is
        // replaced. It can capture by reference because expand_editor_popup() returns only after
        // the dialog has closed, while the locals still exist.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            seen_title = dialog->windowTitle();
            seen_text = dialog->findChild<CodeEditor*>()->toPlainText();
        });
        answer_next_dialog(QStringLiteral("CHAPTER01=00:00:05.000"), button);
        editor.expand_editor_popup();
        QCOMPARE(seen_title, QStringLiteral("Chapters"));
        QCOMPARE(seen_text, QStringLiteral("CHAPTER01=00:00:00.000"));
        QCOMPARE(editor.toPlainText(), expected);
    }

    void pop_out_button_shows_on_hover() {
        CodeEditorOptions options;
        options.pop_out_expansion = true;
        CodeEditor editor(options);
        editor.show();
        auto* button = editor.findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Expand Editor"));
        QCOMPARE(button->size(), QSize(20, 20));
        QVERIFY(button->isHidden());
        // Hover is simulated by events sent by hand, so no real mouse is needed.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&editor, &enter);
        QVERIFY(!button->isHidden());
        QCOMPARE(button->pos(), QPoint(1, 1));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&editor, &leave);
        QVERIFY(button->isHidden());
    }
};

QTEST_MAIN(TestCodeEditor)
#include "test_code_editor.moc"
