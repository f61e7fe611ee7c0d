/*
 * Checks the fixed list of pages and the column of buttons that leads to them. The enum values
 * count from 1 while tab_index() counts from 0, and that index is both the id of a button in its
 * group and the number sent when the button is clicked. The first test ties values, names, icons
 * and page classes together; the others build a column and look at its layout and signals.
 */
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/tab_registry.h"
#include "frontend_desktop/types/tabs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quillane;

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    // "value" is the number of the enum entry, in the order of the column. A page that is moved or
    // added in between shifts the values after it, and with them the indices and button ids.
    void pages_in_order_data() {
        QTest::addColumn<Tabs>("tab");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("video") << Tabs::Video << 1 << "Video"
                               << "mdi.video-outline";
        QTest::newRow("audio") << Tabs::Audio << 2 << "Audio"
                               << "mdi.music-note";
        QTest::newRow("subtitles") << Tabs::Subtitles << 3 << "Subtitles"
                                   << "mdi.card-text-outline";
        QTest::newRow("chapters") << Tabs::Chapters << 4 << "Chapters"
                                  << "mdi.bookmark-minus-outline";
        QTest::newRow("tags") << Tabs::Tags << 5 << "Tags"
                              << "mdi.tag-outline";
        QTest::newRow("output") << Tabs::Output << 6 << "Output"
                                << "mdi.page-next-outline";
        QTest::newRow("settings") << Tabs::Settings << 7 << "Settings"
                                  << "mdi.cog-outline";
    }
    void pages_in_order() {
        QFETCH(Tabs, tab);
        QFETCH(int, value);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(static_cast<int>(tab), value);
        // Video has the value 1 and so the index 0, which is also its place in ALL_TABS.
        QCOMPARE(tab_index(tab), value - 1);
        QCOMPARE(ALL_TABS.at(value - 1), tab);
        QCOMPARE(get_info(tab).name, name);
        QCOMPARE(get_info(tab).icon, icon);
        QCOMPARE(is_settings_page(get_tab_widget_class(tab)), tab == Tabs::Settings);
        // The created page belongs to this parent and is deleted with it.
        QWidget parent;
        QWidget* page = get_tab_widget_class(tab).create(&parent);
        QCOMPARE(page->parentWidget(), &parent);
    }

    void column_layout() {
        NavigationTabs nav;
        const QList<QAbstractButton*> buttons = nav.tab_button_group->buttons();
        QCOMPARE(buttons.size(), int(ALL_TABS.size()));
        QVERIFY(nav.tab_button_group->exclusive());
        for (Tabs tab : ALL_TABS) {
            // Buttons are looked up by id, so this fails when an id does not equal the index of
            // its page.
            auto* button = qobject_cast<QToolButton*>(nav.tab_button_group->button(tab_index(tab)));
            QVERIFY(button);
            QCOMPARE(button->text(), get_info(tab).name);
            QCOMPARE(button->iconSize(), QSize(32, 32));
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(button->isChecked(), tab == Tabs::Video);
        }

        // Exactly one separator, directly above Settings.
        const QList<QFrame*> lines = nav.findChildren<QFrame*>();
        // Other widgets, such as labels, derive from QFrame too and are found as well, so the
        // frame shape has to pick out the line.
        QList<QFrame*> separators;
        for (QFrame* f : lines)
            if (f->frameShape() == QFrame::HLine)
                separators << f;
        QCOMPARE(separators.size(), 1);
        QLayout* layout = nav.layout();
        // Positions are taken relative to Settings: the line is one place above and Output two, so
        // nothing else lies between them.
        const int settings_at =
            layout->indexOf(nav.tab_button_group->button(tab_index(Tabs::Settings)));
        QCOMPARE(layout->indexOf(separators.first()), settings_at - 1);
        QCOMPARE(layout->indexOf(nav.tab_button_group->button(tab_index(Tabs::Output))),
                 settings_at - 2);
    }

    // The second click does not change the state of a checked button in an exclusive group. A
    // request bound to the toggle would come once, so it has to come from the click.
    void clicks_request_their_page_also_when_checked() {
        NavigationTabs nav;
        QSignalSpy requested(&nav, &NavigationTabs::tabRequested);
        QAbstractButton* chapters = nav.tab_button_group->button(tab_index(Tabs::Chapters));
        chapters->click();
        chapters->click();
        QCOMPARE(requested.count(), 2);
        // Chapters has the enum value 4, so the signal carries the index 3.
        QCOMPARE(requested.at(0).at(0).toInt(), 3);
        QCOMPARE(requested.at(1).at(0).toInt(), 3);
        QVERIFY(chapters->isChecked());
        // Button 0 is Video, which is checked at the start and has to give way.
        QVERIFY(!nav.tab_button_group->button(0)->isChecked());
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
