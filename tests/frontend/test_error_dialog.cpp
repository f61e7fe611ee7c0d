/*
 * Checks how the error dialog sizes itself, shows and copies its text, and what present_error puts
 * on screen by default. Most tests build the dialog directly. The last two go through
 * present_error, which has to block until its dialog closes: a timer queued beforehand inspects
 * and closes that dialog from inside the call, and the findings come back through locals captured
 * by reference.
 */
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/scrollable_error_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace quillane;

namespace {
// Compares the whole label and searches nested children too, since findChildren is recursive by
// default. Gives the first match, or null when no button has that text.
QPushButton* button_named(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}
} // namespace

class TestErrorDialog : public QObject {
    Q_OBJECT
private slots:
    void size_from_parent_data() {
        QTest::addColumn<std::optional<QSize>>("parent_size");
        QTest::addColumn<int>("percentage");
        QTest::addColumn<QSize>("expected");
        // Without a parent the percentage has nothing to apply to, so a fixed size is expected.
        QTest::newRow("no parent") << std::optional<QSize>() << 75 << QSize(400, 500);
        QTest::newRow("75 percent")
            << std::optional<QSize>(QSize(1000, 700)) << 75 << QSize(750, 525);
        // 85 percent of 801 x 601 is 680.85 x 510.85; rounding to nearest would give 681 x 511, so
        // this row pins truncation.
        QTest::newRow("85 percent cut down")
            << std::optional<QSize>(QSize(801, 601)) << 85 << QSize(680, 510);
    }
    void size_from_parent() {
        QFETCH(std::optional<QSize>, parent_size);
        QFETCH(int, percentage);
        QFETCH(QSize, expected);
        // Declared before the dialog so that it is destroyed after it; a parent that went first
        // would delete a child living on the stack.
        QWidget parent;
        if (parent_size)
            parent.resize(*parent_size);
        ScrollableErrorDialog dialog(QStringLiteral("boom"), QStringLiteral("Error"), percentage,
                                     parent_size ? &parent : nullptr);
        // The dialog is never shown here, so its size must already be set by the constructor.
        QCOMPARE(dialog.size(), expected);
    }

    void shows_the_text_read_only_and_wrapped() {
        ScrollableErrorDialog dialog(QStringLiteral("MP4Box exited with code 1"),
                                     QStringLiteral("Job Error Details - out.mp4"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Job Error Details - out.mp4"));
        QVERIFY(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        CodeEditor* editor = dialog.text_edit();
        QCOMPARE(editor->toPlainText(), QStringLiteral("MP4Box exited with code 1"));
        QVERIFY(editor->isReadOnly());
        QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(editor->extraSelections().isEmpty());
    }

    void copy_takes_the_whole_text_and_stays_open() {
        QStringList lines;
        // Far more lines than fit in view, so copying just the visible part would fail the
        // comparison.
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("[iso file] line %1 of a long report").arg(i);
        const QString text = lines.join(QLatin1Char('\n'));
        ScrollableErrorDialog dialog(text);
        dialog.show();
        // Emptied first, so text left from earlier cannot pass for a successful copy.
        QApplication::clipboard()->clear();
        button_named(&dialog, QStringLiteral("Copy to Clipboard"))->click();
        QCOMPARE(QApplication::clipboard()->text(), text);
        QVERIFY(dialog.isVisible());
        button_named(&dialog, QStringLiteral("Close"))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The presentation the error hooks use when no test replaces it.
    void default_presentation_is_a_modal_dialog_over_the_parent() {
        QWidget parent;
        parent.resize(1000, 700);
        QString title;
        QString text;
        QSize size;
        // Must be queued before present_error, whose nested event loop is what fires it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ScrollableErrorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            text = dialog->text_edit()->toPlainText();
            size = dialog->size();
            button_named(dialog, QStringLiteral("Close"))->click();
        });
        present_error(QStringLiteral("QtError"), QStringLiteral("a warning"), &parent);
        QCOMPARE(title, QStringLiteral("QtError"));
        QCOMPARE(text, QStringLiteral("a warning"));
        // 75 percent of 1000 x 700, the share used when the caller names none.
        QCOMPARE(size, QSize(750, 525));
    }

    // While a file is inspected the main window is disabled; an error raised then must still
    // give a dialog that answers: enabled buttons, and Escape closes it.
    void default_presentation_answers_over_a_busy_window() {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        // Disabled before the dialog exists, so a dialog that took on its parent's state would be
        // caught by the check of `enabled`.
        window.setDisabled(true);
        bool enabled = false;
        bool closed_by_escape = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ScrollableErrorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            enabled = dialog->isEnabled() && button_named(dialog, "Close")->isEnabled();
            QTest::keyClick(dialog, Qt::Key_Escape);
            closed_by_escape = !dialog->isVisible();
            // Without this way out, a dialog deaf to Escape would keep present_error from
            // returning, and the test would hang instead of failing.
            if (!closed_by_escape)
                dialog->reject(); // what the user could not do
        });
        present_error(QStringLiteral("Unhandled Exception"), QStringLiteral("boom"), &window);
        QVERIFY(enabled);
        QVERIFY(closed_by_escape);
    }
};

QTEST_MAIN(TestErrorDialog)
#include "test_error_dialog.moc"
