/*
 * Drives a PresetTitleEditor through its visible controls: buttons are looked up by label and
 * clicked, and the modal dialogs those clicks open are answered from a script. The answers are
 * queued in a ModalAnswers object before the click, because the tests read the outcome as soon as
 * the click returns, so the dialog has to be over by then. Results are read back through
 * get_titles(), the titles_changed signal and the enabled state of the buttons. Each test builds
 * its own editor, so no titles carry over from one to the next.
 */
#include "frontend_desktop/widgets/preset_title_editor.h"
#include "support/double_click.h"
#include "support/modal_answers.h"

#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quillane;

namespace {

// The whole label has to match, including the arrows in "↑ Move Up" and "↓ Move Down". The result
// is null when no button carries the text, so a label changed in the widget has to be changed in
// these tests too.
QPushButton* button(const PresetTitleEditor& editor, const QString& text) {
    for (QPushButton* candidate : editor.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The search names no object, so it relies on the editor holding a single QListWidget.
QListWidget* list(const PresetTitleEditor& editor) {
    return editor.findChild<QListWidget*>();
}

// Answers the next input dialog with text (or cancels it when text is absent), checking its
// title and pre-filled text.
ModalAnswers::Answer type_into(const QString& title, const QString& prefilled,
                               std::optional<QString> text) {
    // Captures by value, because the answer runs after type_into has returned and its parameters
    // are gone. A failed check returns from this lambda alone and leaves the dialog neither
    // accepted nor rejected here.
    return [=](QWidget* shown) {
        auto* dialog = qobject_cast<QInputDialog*>(shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->textValue(), prefilled);
        // An absent text cancels, while a blank one is typed and accepted; the add test needs
        // both, since they reach the editor by different ways.
        if (!text) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(*text);
        dialog->accept();
    };
}

// Records the text of the next message box and presses one of its buttons.
ModalAnswers::Answer answer_box(QString* seen, QMessageBox::StandardButton press) {
    // Only the pointer is copied, so the string behind seen must outlive the dialog. The tests
    // declare it ahead of their ModalAnswers.
    return [=](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        QVERIFY(box);
        *seen = box->windowTitle() + QStringLiteral(": ") + box->text();
        QTest::mouseClick(box->button(press), Qt::LeftButton);
    };
}

} // namespace

class TestPresetTitleEditor : public QObject {
    Q_OBJECT
private slots:
    // Loading is more lenient than adding: of "A", "", " B ", "A" the blank entry is dropped, " B
    // " is trimmed and the second "A" stays. The spy is attached before set_titles here, to prove
    // that loading emits nothing. Clear All needs entries, while Edit needs a current entry, which
    // loading does not set.
    void set_titles_trims_and_keeps_duplicates_silently() {
        PresetTitleEditor editor;
        QSignalSpy changed(&editor, &PresetTitleEditor::titles_changed);
        editor.set_titles({"A", "", " B ", "A"});
        QCOMPARE(editor.get_titles(), QStringList({"A", "B", "A"}));
        QCOMPARE(changed.count(), 0);
        QVERIFY(button(editor, "Clear All")->isEnabled());
        QVERIFY(!button(editor, "Edit")->isEnabled());
    }

    // Five clicks on Add use up six answers, because the second click opens the input dialog and
    // then the duplicate warning. Only the first and third clicks add something, hence two signals
    // at the end.
    void add_trims_and_refuses_exact_duplicates() {
        PresetTitleEditor editor;
        QSignalSpy changed(&editor, &PresetTitleEditor::titles_changed);
        QVERIFY(!button(editor, "Clear All")->isEnabled());
        QString warning;
        ModalAnswers answers;
        answers.then(type_into("Add Title", "", QStringLiteral("  Commentary  ")));
        // The trailing space is trimmed before the comparison, so this counts as a duplicate of
        // "Commentary".
        answers.then(type_into("Add Title", "", QStringLiteral("Commentary ")));
        answers.then(answer_box(&warning, QMessageBox::Ok));
        answers.then(type_into("Add Title", "", QStringLiteral("commentary")));
        answers.then(type_into("Add Title", "", QStringLiteral("   ")));
        answers.then(type_into("Add Title", "", std::nullopt));

        QTest::mouseClick(button(editor, "Add"), Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"Commentary"}));
        QCOMPARE(changed.count(), 1);
        // The signal carries the complete new list, not just the added title.
        QCOMPARE(changed.at(0).at(0).toStringList(), QStringList({"Commentary"}));
        QVERIFY(button(editor, "Clear All")->isEnabled());

        QTest::mouseClick(button(editor, "Add"), Qt::LeftButton);
        QCOMPARE(warning, QStringLiteral("Duplicate Title: Title 'Commentary' already exists."));
        QTest::mouseClick(button(editor, "Add"), Qt::LeftButton); // other letter case
        QTest::mouseClick(button(editor, "Add"), Qt::LeftButton); // blank
        QTest::mouseClick(button(editor, "Add"), Qt::LeftButton); // cancelled
        QCOMPARE(editor.get_titles(), QStringList({"Commentary", "commentary"}));
        QCOMPARE(changed.count(), 2);
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected() + answers.left_open(), 0);
    }

    // The first three dialogs come from the Edit button and its warning, the last one from the
    // double click. Each input dialog expects "Surround" as its pre-filled text, which also shows
    // that the refused "Stereo" left the entry alone.
    void edit_replaces_the_current_entry() {
        PresetTitleEditor editor;
        editor.set_titles({"Stereo", "Surround", "Commentary"});
        QSignalSpy changed(&editor, &PresetTitleEditor::titles_changed);
        QString warning;
        ModalAnswers answers;
        answers.then(type_into("Edit Title", "Surround", QStringLiteral("Surround")));
        answers.then(type_into("Edit Title", "Surround", QStringLiteral("Stereo")));
        answers.then(answer_box(&warning, QMessageBox::Ok));
        answers.then(type_into("Edit Title", "Surround", QStringLiteral(" 5.1 ")));

        // Without a current entry nothing asks.
        QTest::mouseClick(button(editor, "Edit"), Qt::LeftButton);
        // Rows count from 0, so this makes "Surround" the current entry.
        list(editor)->setCurrentRow(1);
        QTest::mouseClick(button(editor, "Edit"), Qt::LeftButton); // same text: still a change
        QCOMPARE(changed.count(), 1);
        QTest::mouseClick(button(editor, "Edit"), Qt::LeftButton); // another entry's text
        QCOMPARE(warning, QStringLiteral("Duplicate Title: Title 'Stereo' already exists."));
        QCOMPARE(changed.count(), 1);

        // A double click on an entry edits it too.
        editor.show();
        QListWidget* titles = list(editor);
        // visualItemRect answers in viewport coordinates, so the double click goes to the viewport
        // and not to the list itself. The editor is shown first to give the entry a place on
        // screen.
        double_click(titles->viewport(), titles->visualItemRect(titles->item(1)).center());
        QCOMPARE(editor.get_titles(), QStringList({"Stereo", "5.1", "Commentary"}));
        QCOMPARE(changed.count(), 2);
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected() + answers.left_open(), 0);
    }

    // Follows "A" through the list: down twice gives B A C and then B C A, up once gives B A C
    // again. No dialog takes part, so nothing is scripted.
    void move_and_remove_with_button_states() {
        PresetTitleEditor editor;
        editor.set_titles({"A", "B", "C"});
        QSignalSpy changed(&editor, &PresetTitleEditor::titles_changed);
        QPushButton* up = button(editor, QStringLiteral("↑ Move Up"));
        QPushButton* down = button(editor, QStringLiteral("↓ Move Down"));
        QVERIFY(!up->isEnabled() && !down->isEnabled());
        QVERIFY(!button(editor, "Remove")->isEnabled());

        list(editor)->setCurrentRow(0);
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        // The second click on the same button moves "A" again only because the current row follows
        // the moved entry from 0 to 1.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"B", "A", "C"}));
        QCOMPARE(list(editor)->currentRow(), 1);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"B", "C", "A"}));
        QVERIFY(up->isEnabled());
        QVERIFY(!down->isEnabled());
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"B", "A", "C"}));
        QCOMPARE(changed.count(), 3);

        // "A" is current at row 1 after the last move, so it is the one to go.
        QTest::mouseClick(button(editor, "Remove"), Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"B", "C"}));
        QCOMPARE(changed.count(), 4);
        QCOMPARE(changed.last().at(0).toStringList(), QStringList({"B", "C"}));
    }

    void clear_all_asks_first() {
        PresetTitleEditor editor;
        editor.set_titles({"A", "B"});
        QSignalSpy changed(&editor, &PresetTitleEditor::titles_changed);
        QString question;
        ModalAnswers answers;
        answers.then(answer_box(&question, QMessageBox::No));
        // Closing the box without pressing a button has to count as a no.
        answers.then([](QWidget* shown) { shown->close(); });
        answers.then(answer_box(&question, QMessageBox::Yes));

        QTest::mouseClick(button(editor, "Clear All"), Qt::LeftButton);
        QCOMPARE(
            question,
            QStringLiteral("Clear All Titles: Are you sure you want to remove all preset titles?"));
        QTest::mouseClick(button(editor, "Clear All"), Qt::LeftButton); // closed unanswered
        QCOMPARE(editor.get_titles(), QStringList({"A", "B"}));
        QCOMPARE(changed.count(), 0);

        QTest::mouseClick(button(editor, "Clear All"), Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!button(editor, "Clear All")->isEnabled());
        QVERIFY(answers.all_used());
    }

    // Return presses the default button of a message box, so a hasty Return must leave the titles
    // in place.
    void no_on_the_question_is_the_default() {
        PresetTitleEditor editor;
        editor.set_titles({"A"});
        ModalAnswers answers;
        answers.then([](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            QVERIFY(box);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(button(editor, "Clear All"), Qt::LeftButton);
        QCOMPARE(editor.get_titles(), QStringList({"A"}));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT parts to be defined.
QTEST_MAIN(TestPresetTitleEditor)
#include "test_preset_title_editor.moc"
