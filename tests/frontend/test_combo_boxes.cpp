/*
 * Drives the application's combo boxes with key, mouse and wheel events and checks which entry and
 * text they end up with. make_box builds the variants: the long language list, a box that takes
 * free text and one that can only be picked from. FocusWindow gives a box an active window and a
 * second field, because the typing tests look at the result after the focus has left. Boxes put in
 * a FocusWindow or under a parent widget are deleted with it; the other boxes from the factories
 * are held by a unique_ptr.
 */
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/language_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <cstring>
#include <memory>

using namespace quillane;

namespace {

// A box in a shown, active window beside a line edit that can take the focus away from it.
struct FocusWindow {
    QWidget window;
    QLineEdit* other;

    // Adding the box to the layout makes it a child of the window, so it is deleted with this
    // object. Callers keep a plain pointer and must not delete the box or use it afterwards.
    explicit FocusWindow(QComboBox* box) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        // Activation is only requested here and the window system grants it later, hence the wait.
        // Its result is dropped: without an active window the focus checks in the tests fail on
        // their own.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
#else
        QApplication::setActiveWindow(&window);
#endif
    }

    // A click outside first closes the box's completion pop-up, then the other field takes the
    // focus.
    void click_other_field(QComboBox* box) {
        // Null for a box without completion, which has no pop-up to close.
        if (QCompleter* completer = box->completer())
            completer->popup()->hide();
        QTest::mouseClick(other, Qt::LeftButton);
        // A failed check returns from this helper only; the calling test goes on, already marked
        // as failed.
        QTRY_VERIFY(other->hasFocus());
    }
};

// The three characters of the application's boxes.
CustomComboBox* make_box(const QString& kind) {
    // Any kind other than "language" and "title" gives the pick-only box, as "theme" does. The box
    // comes back without a parent, so the caller has to give it an owner.
    if (kind == QLatin1String("language"))
        return get_language_combo_box();
    auto* box = new CustomComboBox(kind == QLatin1String("title")
                                       ? CustomComboBoxOptions{.completer = true,
                                                               .completer_strict = false,
                                                               .disable_mouse_wheel = true}
                                       : CustomComboBoxOptions{.disable_mouse_wheel = true});
    // The first entry added to an empty box becomes current, so this one starts on "Light".
    box->addItems({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")});
    return box;
}

} // namespace

class TestComboBoxes : public QObject {
    Q_OBJECT
private slots:
    void language_box_entries() {
        std::unique_ptr<CustomComboBox> box(get_language_combo_box());
        // Entry 0 stands for no choice: its text is empty and current_language gives null for it,
        // so callers must check before using the pointer.
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(current_language(*box), nullptr);
        QCOMPARE(box->maxVisibleItems(), 15);

        const QStringList common{"English",    "Japanese", "Spanish", "French", "German", "Italian",
                                 "Portuguese", "Russian",  "Chinese", "Korean", "Arabic", "Hindi"};
        // Row 0 is the empty entry, so common[i] sits at row i + 1: "English" at 1, "Hindi" (i =
        // 11) at 12. The divider follows at 13 and the remaining languages start at 14.
        for (int i = 0; i < common.size(); ++i) {
            QCOMPARE(box->itemText(i + 1), common[i]);
            const auto* language = box->itemData(i + 1).value<const Language*>();
            QVERIFY(language);
            QCOMPARE(language->part3_text(), COMMON_LANGUAGES[i]);
        }
        // The divider is an ordinary row with drawn text. It carries no language and has no item
        // flags, so it can be neither selected nor enabled.
        QCOMPARE(box->itemText(13), QString(9, QChar(0x2500)));
        QVERIFY(!box->itemData(13).isValid());
        const auto* model = box->model();
        QCOMPARE(model->flags(model->index(13, 0)), Qt::NoItemFlags);

        // The rest: every other named language once, in character-code order.
        int chinese = 0;
        for (int i = 14; i < box->count(); ++i) {
            const auto* language = box->itemData(i).value<const Language*>();
            QVERIFY(language);
            QVERIFY(!COMMON_LANGUAGES.contains(language->part3_text()));
            // Row 14 has no language before it: row 13 is the divider, and its null pointer would
            // be dereferenced in the comparison. Equal names may follow each other.
            if (i > 14) {
                const auto* previous = box->itemData(i - 1).value<const Language*>();
                QVERIFY2(std::strcmp(previous->name, language->name) <= 0, language->name);
            }
            // Adds 1 for a match. "Chinese" already stands at row 9 among the common languages, so
            // a second one down here would be a duplicate.
            chinese += box->itemText(i) == QLatin1String("Chinese");
        }
        QCOMPARE(chinese, 0);
        QVERIFY(box->count() > 7000);

        box->setCurrentIndex(box->findText(QStringLiteral("Hindi")));
        QCOMPARE(current_language(*box)->part3_text(), QStringLiteral("hin"));
    }

    void language_boxes_share_entries_not_selection() {
        std::unique_ptr<CustomComboBox> first(get_language_combo_box());
        std::unique_ptr<CustomComboBox> second(get_language_combo_box());
        // Compares the pointers: both boxes show one and the same model object, while the current
        // index belongs to each box.
        QCOMPARE(first->model(), second->model());
        first->setCurrentIndex(3);
        QCOMPARE(second->currentIndex(), 0);
        // A box going away leaves the shared entries to the others.
        first.reset();
        QCOMPARE(second->itemText(1), QStringLiteral("English"));
    }

    void strict_box_refuses_typed_text() {
        auto* box = get_language_combo_box();
        FocusWindow window(box);
        // Starting on a real language shows that refused text leads to the empty entry and not
        // back to the earlier choice.
        box->setCurrentIndex(box->findText(QStringLiteral("French")));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Engl"));
        QCOMPARE(box->currentText(), QStringLiteral("Engl"));
        window.click_other_field(box);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(current_language(*box), nullptr);

        // Also when the empty entry was current already.
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // The index is 0 before and after this round, so no index change can clear the field; the
        // leftover text itself has to go.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("engl"));
        window.click_other_field(box);
        QCOMPARE(box->currentText(), QString());
    }

    void strict_box_keeps_completed_entry() {
        auto* box = get_language_combo_box();
        FocusWindow window(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Engl"));
        QAbstractItemView* popup = box->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        // The pop-up shows the completer's filtered matches, so its row 0 is the first match and
        // not the box's empty entry.
        QCOMPARE(popup->model()->index(0, 0).data().toString(), QStringLiteral("English"));
        // Down highlights the first match and Return takes it. Both keys go to the pop-up, which
        // is a window of its own.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        window.click_other_field(box);
        QCOMPARE(box->currentText(), QStringLiteral("English"));
        QCOMPARE(current_language(*box)->part3_text(), QStringLiteral("eng"));
    }

    void free_box_keeps_typed_text_without_adding_it() {
        auto* box = make_box(QStringLiteral("title"));
        FocusWindow window(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Director's cut"));
        // By default an editable QComboBox adds the typed text as a new entry on Return; the count
        // of 3 below shows that this one does not.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        window.click_other_field(box);
        QCOMPARE(box->currentText(), QStringLiteral("Director's cut"));
        QCOMPARE(box->count(), 3);
    }

    void pick_only_box_takes_no_typing() {
        std::unique_ptr<CustomComboBox> box(make_box(QStringLiteral("theme")));
        // The box counts as editable because it has a line edit, yet that line edit is read-only,
        // so the keys sent to it change nothing.
        QVERIFY(box->isEditable());
        QVERIFY(box->lineEdit()->isReadOnly());
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Blue"));
        QCOMPARE(box->currentText(), QStringLiteral("Light"));
        QCOMPARE(box->count(), 3);
    }

    void wheel_scrolls_the_page_not_the_box_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("language") << "language";
        QTest::newRow("title") << "title";
        QTest::newRow("theme") << "theme";
    }
    void wheel_scrolls_the_page_not_the_box() {
        QFETCH(QString, kind);
        QScrollArea page;
        // The content is 2000 high in a page of 200, which gives the scroll bar room to move; with
        // content that fits, its value would stay 0.
        page.resize(300, 200);
        auto* content = new QWidget;
        content->setMinimumSize(280, 2000);
        auto* box = make_box(kind);
        box->setParent(content);
        box->move(10, 10);
        page.setWidget(content);
        page.show();
        // Entry 1 has a neighbour on both sides, so a wheel step in either direction would show.
        box->setCurrentIndex(1);

        const QPointF at(box->rect().center());
        // An angle of -120 is one notch towards the user: a page scrolls down, and a plain combo
        // box goes to its next entry.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Qt hands a wheel event on to the parents only when it came from the window system;
        // sendEvent would mark it as sent by the program.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(box, &wheel);
        QCOMPARE(box->currentIndex(), 1);
        QVERIFY(page.verticalScrollBar()->value() > 0);
    }

    // The lock is what keeps the value: without it Qt's own wheel handling changes entries.
    void unlocked_box_follows_the_wheel() {
        // Default options leave the wheel unlocked. The box starts at "a", and one notch down
        // takes it from 0 to 1.
        CustomComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.show();
        const QPointF at(box.rect().center());
        QWheelEvent wheel(at, box.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        QCOMPARE(box.currentIndex(), 1);
    }
};

QTEST_MAIN(TestComboBoxes)
#include "test_combo_boxes.moc"
