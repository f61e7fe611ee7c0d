/*
 * Drives a tabbed container through its real tab widget and checks what is left after pages are
 * added, closed, moved or reset. Tests act on the tab bar or its signals as a user would, then
 * read back labels, page order and the current page through the small helpers at the top. The rule
 * behind nearly all of them is that the plus tab stays last and pages are numbered from 1 without
 * gaps. Selecting the plus tab adds a page, so a test must not select it by accident. Each test
 * builds its own container; only the colour scheme is shared between them.
 */
#include "frontend_desktop/navigation/tabs/audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

using namespace quillane;

namespace {

// The plus tab appears as a final empty string, so one comparison covers the number of pages,
// their numbering and the place of the plus tab.
QStringList labels(const MultiTabbedTabWidget& container) {
    QStringList texts;
    for (int i = 0; i < container.tabs->count(); ++i)
        texts.append(container.tabs->tabText(i));
    return texts;
}

// The plus tab is the one without a label.
bool plus_tab_last(const MultiTabbedTabWidget& container) {
    // indexOf finds the first empty label, so a page that lost its label would fail here as well
    // as a misplaced plus tab. For "Track 1", "Track 2", "" both sides are 2.
    const QStringList texts = labels(container);
    return texts.indexOf(QString()) == texts.size() - 1;
}

// The parent owns the container, so the tests create the window on the stack and never delete the
// container themselves.
MultiTabbedTabWidget* container_with(QWidget* parent, int pages) {
    return new MultiTabbedTabWidget(parent, MultiTabbedTabWidget::page_class<AudioTab>(),
                                    QStringLiteral("Track"), pages);
}

// Gives nullptr both for an index past the last page, through value(), and for a page that is no
// AudioTab. The index counts pages and leaves out the plus tab.
AudioTab* page(MultiTabbedTabWidget* container, int i) {
    return qobject_cast<AudioTab*>(container->get_all_tab_widgets().value(i));
}

// Takes the colour from the rendered icon of the last tab, so it sees what is drawn and not what
// was asked for. In a 32 by 32 pixmap the point (16, 16) is the middle.
QColor plus_icon_colour(const MultiTabbedTabWidget& container) {
    const QIcon icon = container.tabs->tabIcon(container.tabs->count() - 1);
    const QImage image = icon.pixmap(32, 32).toImage();
    // The centre of the plus sign is drawn.
    return image.pixelColor(16, 16);
}

} // namespace

class TestMultiTabbedTabWidget : public QObject {
    Q_OBJECT
private slots:
    void starts_with_pages_and_plus_tab() {
        QWidget window;
        auto* container = container_with(&window, 2);
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", ""}));
        // Two pages against three labels: the list of pages leaves out the plus tab.
        QCOMPARE(container->get_all_tab_widgets().size(), 2);
        QVERIFY(!container->tabs->tabIcon(2).isNull());

        // Without arguments the container starts with one page, labelled "Tab", and the page is a
        // bare QWidget. Comparing the class name also rules out a subclass.
        MultiTabbedTabWidget plain;
        QCOMPARE(labels(plain), QStringList({"Tab 1", ""}));
        QCOMPARE(plain.get_all_tab_widgets().front()->metaObject()->className(), "QWidget");
    }

    void clicking_the_plus_tab_adds_a_page() {
        QWidget window;
        auto* container = container_with(&window, 1);
        // With one page the plus tab is at index 1. Selecting it puts the new page at that index
        // and pushes the plus tab to 2, so the current index stays 1 but now means a page.
        container->tabs->setCurrentIndex(1);
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", ""}));
        QCOMPARE(container->tabs->currentIndex(), 1);
        QVERIFY(page(container, 1));
    }

    // "close" is a tab index from 0, so a value equal to "pages" means the plus tab. In the first
    // row closing index 1 of three leaves two pages, and the page that was at index 2 becomes
    // current.
    void closing_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("pages_left");
        // Which former page (counted from 0) is current afterwards.
        QTest::addColumn<int>("current_former");
        QTest::newRow("page 2 of 3 selects former page 3") << 3 << 1 << 2 << 2;
        QTest::newRow("page 3 of 3 selects page 2") << 3 << 2 << 2 << 1;
        QTest::newRow("the only page stays") << 1 << 0 << 1 << 0;
        QTest::newRow("the plus tab stays") << 2 << 2 << 2 << 0;
    }

    void closing() {
        QFETCH(int, pages);
        QFETCH(int, close);
        QFETCH(int, pages_left);
        QFETCH(int, current_former);
        QWidget window;
        auto* container = container_with(&window, pages);
        const QList<QWidget*> before = container->get_all_tab_widgets();
        // The tab to be closed is made current first, so that the choice of its successor can be
        // seen. For the plus tab page 0 is selected instead, because selecting the plus tab would
        // add a page.
        container->tabs->setCurrentIndex(close == pages ? 0 : close);
        emit container->tabs->tabCloseRequested(close);
        QCOMPARE(container->get_all_tab_widgets().size(), pages_left);
        // Compared by widget, since the indices shift when a page goes.
        QCOMPARE(container->tabs->currentWidget(), before[current_former]);
        QVERIFY(plus_tab_last(*container));
        // The remaining pages are renumbered: closing "Track 2" of three leaves "Track 1" and
        // "Track 2", not "Track 1" and "Track 3".
        QStringList expected;
        for (int i = 1; i <= pages_left; ++i)
            expected << QStringLiteral("Track %1").arg(i);
        expected << QString();
        QCOMPARE(labels(*container), expected);
    }

    // From the keyboard: Ctrl+W in a track's page removes that track and leaves the keyboard on
    // the tab bar; the last track stays.
    void ctrl_w_removes_the_focused_track() {
        QWidget window;
        auto* container = container_with(&window, 3);
        window.show();
        // Keyboard focus and shortcuts need an active window; an exposed one is not enough.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QList<QWidget*> before = container->get_all_tab_widgets();
        container->tabs->setCurrentIndex(1);
        // Any input field of the page will do. It shows that the shortcut works from inside a page
        // and not just from the tab bar.
        auto* field = page(container, 1)->findChild<QSpinBox*>();
        QVERIFY(field);
        field->setFocus();
        QTest::keySequence(field, QKeySequence(QKeySequence::Close));
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", ""}));
        QCOMPARE(container->tabs->currentWidget(), before[2]);
        QCOMPARE(QApplication::focusWidget(), container->tabs->tabBar());

        // Focus is on the tab bar now, so the key can be repeated. The first press removes former
        // page 3, which is current; the second meets the last page and changes nothing.
        QTest::keySequence(container->tabs->tabBar(), QKeySequence(QKeySequence::Close));
        QTest::keySequence(container->tabs->tabBar(), QKeySequence(QKeySequence::Close));
        QCOMPARE(container->get_all_tab_widgets(), QList<QWidget*>{before[0]});
        QVERIFY(plus_tab_last(*container));
    }

    // Index 3 is the plus tab. Moving 0 to 3 first gives pages 1, 2, plus, 0; with the plus tab
    // put back at the end the order is 1, 2, 0.
    void moving_keeps_the_plus_tab_last_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("order"); // former pages in tab order afterwards
        QTest::newRow("plus tab to the front") << 3 << 0 << QList<int>{0, 1, 2};
        QTest::newRow("page 1 behind the plus tab") << 0 << 3 << QList<int>{1, 2, 0};
        QTest::newRow("page 3 to the front") << 2 << 0 << QList<int>{2, 0, 1};
    }

    void moving_keeps_the_plus_tab_last() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, order);
        QWidget window;
        // The whole audio page is used rather than a bare container, so that the export can be
        // checked too. It starts with one track, and two more make three.
        auto* tab = new MultiAudioTab(&window);
        MultiTabbedTabWidget* container = tab->multi_track;
        container->add_new_tab();
        container->add_new_tab();
        const QList<QWidget*> before = container->get_all_tab_widgets();
        // Each path carries the former index of its page and so shows later which page a state
        // came from.
        for (int i = 0; i < 3; ++i)
            page(container, i)->input_entry->setPlainText(QStringLiteral("/d/%1.aac").arg(i));

        container->tabs->tabBar()->moveTab(from, to);

        QVERIFY(plus_tab_last(*container));
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", "Track 3", ""}));
        QList<QWidget*> expected;
        for (int former : order)
            expected << before[former];
        QCOMPARE(container->get_all_tab_widgets(), expected);
        // The export has to follow the tabs as they stand now, not the order of creation: for the
        // order 1, 2, 0 the first state holds "/d/1.aac".
        const std::vector<AudioState> states = tab->export_all_audio_states();
        QCOMPARE(int(states.size()), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(states[i].input_file, QStringLiteral("/d/%1.aac").arg(order[i]));
    }

    // The tab bar's own drag ends in a move that the container answers with one of its own.
    void dragging_page_1_behind_the_plus_tab_with_the_mouse() {
        QWidget window;
        auto* container = container_with(&window, 3);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar* bar = container->tabs->tabBar();
        QWidget* first = container->get_all_tab_widgets().front();
        const QPoint from = bar->tabRect(0).center();
        // The drag ends 30 pixels past the middle of the plus tab, so that the dragged tab really
        // passes it.
        const QPoint to = bar->tabRect(3).center() + QPoint(30, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        // The way is covered in ten steps because a tab bar starts a drag only after some distance
        // and swaps tabs as they are passed.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(bar, from + (to - from) * step / 10);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QTRY_COMPARE(container->get_all_tab_widgets().last(), first);
        QVERIFY(plus_tab_last(*container));
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", "Track 3", ""}));
        QCOMPARE(container->tabs->currentWidget(), first);
    }

    void default_is_on_for_one_page_at_most() {
        QWidget window;
        auto* container = container_with(&window, 3);
        // Checked in the order 0, 2, 1, so the page left on is neither the first nor the last, but
        // the one checked most recently.
        page(container, 0)->default_checkbox->setChecked(true);
        page(container, 2)->default_checkbox->setChecked(true);
        page(container, 1)->default_checkbox->setChecked(true);
        QVERIFY(!page(container, 0)->default_checkbox->isChecked());
        QVERIFY(page(container, 1)->default_checkbox->isChecked());
        QVERIFY(!page(container, 2)->default_checkbox->isChecked());

        // Switching the flag off hands it to no other page, so having no default at all is
        // allowed.
        page(container, 1)->default_checkbox->setChecked(false);
        QVERIFY(!page(container, 0)->default_checkbox->isChecked());
        page(container, 1)->default_checkbox->setChecked(true);
        // Adds a fourth page, which must neither start as default nor take the flag from page 1.
        container->tabs->setCurrentIndex(3); // the plus tab
        QVERIFY(!page(container, 3)->default_checkbox->isChecked());
        QVERIFY(page(container, 1)->default_checkbox->isChecked());
    }

    void reset_to_single_tab() {
        QWidget window;
        auto* container = container_with(&window, 4);
        AudioTab* first = page(container, 0);
        first->input_entry->setPlainText(QStringLiteral("/d/a.aac"));
        first->delay_spinbox->setValue(40);
        first->default_checkbox->setChecked(true);
        // Moves away from page 0, so that the return to it after the reset can be seen.
        container->tabs->setCurrentIndex(2);

        container->reset_to_single_tab();

        QCOMPARE(labels(*container), QStringList({"Track 1", ""}));
        // The first page is kept as the same object and emptied, not replaced by a new one.
        QCOMPARE(page(container, 0), first);
        QCOMPARE(container->tabs->currentIndex(), 0);
        QVERIFY(!first->is_tab_ready());
        QCOMPARE(first->delay_spinbox->value(), 0);
        QVERIFY(first->default_checkbox->isChecked()); // reset_tab leaves the flags
        // The plus tab must still work after the reset, and numbering goes on from the one page
        // left.
        container->tabs->setCurrentIndex(1);
        QCOMPARE(labels(*container), QStringList({"Track 1", "Track 2", ""}));
    }

    void wheel_over_the_tab_bar_changes_nothing() {
        QWidget window;
        auto* container = container_with(&window, 3);
        window.show();
        QTabBar* bar = container->tabs->tabBar();
        container->tabs->setCurrentIndex(1);
        const QPointF at = bar->tabRect(1).center();
        // One notch is 120. A bar that followed one notch up and two down would go from 1 to 0, 1
        // and 2, so it could not end where it began.
        for (int delta : {120, -120, -120}) {
            QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        }
        QCOMPARE(container->tabs->currentIndex(), 1);
        QCOMPARE(container->get_all_tab_widgets().size(), 3);
    }

    void plus_icon_follows_the_colour_scheme() {
        // The container lives through both switches, so the icon has to be drawn again on a change
        // and not only at construction. The scheme is shared by the process, so the test sets it
        // before its first comparison and leaves it light.
        MultiTabbedTabWidget container;
        color_scheme().set(ColorScheme::Scheme::Light);
        QCOMPARE(plus_icon_colour(container), QColor(Qt::black));
        color_scheme().set(ColorScheme::Scheme::Dark);
        QCOMPARE(plus_icon_colour(container), QColor(Qt::white));
        color_scheme().set(ColorScheme::Scheme::Light);
        QCOMPARE(plus_icon_colour(container), QColor(Qt::black));
    }
};

QTEST_MAIN(TestMultiTabbedTabWidget)
#include "test_multi_tabbed_tab_widget.moc"
