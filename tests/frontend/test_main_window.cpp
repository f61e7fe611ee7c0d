/*
 * Drives a real MainWindow through its widgets, the GSigs() hub and the error hooks, and checks
 * what the user and the log get to see. Error dialogs are replaced by a presenter that appends to
 * one global list, so tests read that list instead of closing dialogs. Qt Test calls init() and
 * cleanup() around each test and data row, which gives each a fresh window and an empty list. The
 * log, the presenter and the colour scheme are process-wide, so a test that swaps the presenter or
 * applies a theme puts it back itself.
 */
#include "core/logger.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/page_lookup.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <thread>

using namespace quillane;

namespace {
// One call of the error presenter. The parent is kept only to compare its address: it may outlive
// the window it points to, so do not dereference it.
struct Shown {
    QString title;
    QString report;
    QWidget* parent;
    // Taken at the time of the call, because the calling thread can't be told from the list
    // afterwards.
    bool on_ui_thread;
};

// No lock guards the list; the tests that use a std::thread join it before they read.
QList<Shown> g_shown;

// Has the signature set_error_presenter() expects. A test that installs another presenter must
// reinstall this one, or later tests find their list empty.
void record(const QString& title, const QString& report, QWidget* parent) {
    g_shown.append({title, report, parent, QThread::currentThread() == qApp->thread()});
}

// A page of the simple kind: Q_INVOKABLE enters reset_tab in the meta-object, so code that holds
// just a QWidget* can call it by name. The counter tells one reset from none or two.
class ResettablePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int resets = 0;
    Q_INVOKABLE void reset_tab() { ++resets; }
};

class MultiTrack : public QObject {
    Q_OBJECT
public:
    int resets = 0;
    Q_INVOKABLE void reset_to_single_tab() { ++resets; }
};

// A page of the other kind, without a reset_tab of its own: the reset has to go through the object
// behind its multi_track property.
class MultiTrackPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QObject* multi_track READ multi_track CONSTANT)
public:
    using QWidget::QWidget;
    QObject* multi_track() { return &track; }
    // Held by value and without a QObject parent, so it lives exactly as long as the page and is
    // not deleted a second time by Qt.
    MultiTrack track;
};

// What was shown under a title; offscreen Qt adds QtError reports of its own (window hints).
QList<Shown> shown_titled(const QString& title) {
    QList<Shown> found;
    // as_const keeps the range-for from detaching the shared list, which would copy it.
    for (const Shown& s : std::as_const(g_shown))
        if (s.title == title)
            found << s;
    return found;
}

QString read_log() {
    // Reads the whole file on each call, including lines from earlier tests. If the file can't be
    // opened the result is empty, so a check for an expected line fails.
    QFile file(LOG().log_file());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The vertical angle delta is in eighths of a degree: 120 is one notch of a common wheel, and a
// negative value scrolls down. sendEvent() delivers before it returns, so callers can check the
// page at once, and the event may live on the stack.
void send_wheel(QWidget* target, int delta_y) {
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta_y), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // Reset early by the tests that build their own window or need none.
    std::unique_ptr<MainWindow> window;

private slots:
    // Runs once, before the first init(), so even reports raised while the first window is built
    // are recorded.
    void initTestCase() { set_error_presenter(record); }

    // The order matters: leftovers are delivered first and then dropped with the clear, while
    // anything reported during the construction of the new window stays in the list for the test.
    void init() {
        QCoreApplication::processEvents(); // reports queued by the previous test
        g_shown.clear();
        window = std::make_unique<MainWindow>();
    }
    // Runs after a failed test too. Without it, the assignment in init() would construct the next
    // window before deleting the old one, and two would share the error hooks for a moment.
    void cleanup() { window.reset(); }

    void built_in_order() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Quillane 2.1.2"));
        QCOMPARE(window->stacked_widget->count(), int(ALL_TABS.size()));
        // Position in ALL_TABS, index in the stack and id of the navigation button must agree: the
        // tests below use tab_index() for both of the latter.
        for (Tabs tab : ALL_TABS) {
            QCOMPARE(window->stacked_widget->widget(tab_index(tab)), window->tabs.at(tab));
            QCOMPARE(window->tabs.at(tab)->parentWidget(), window->stacked_widget);
        }
        QCOMPARE(window->stacked_widget->currentIndex(), 0);
        QVERIFY(window->nav->tab_button_group->button(0)->isChecked());
        // isHidden() and not !isVisible(): the window has not been shown, so no child is visible
        // yet, hidden on purpose or not.
        QVERIFY(window->reset_btn->isHidden());
        QVERIFY(window->status_progress_bar->isHidden());
        QCOMPARE(window->status_progress_bar->width(), 170);
        QVERIFY(window->stacked_widget->minimumWidth() >= 500);

        window->nav->tab_button_group->button(3)->click();
        QCOMPARE(window->stacked_widget->currentIndex(), 3);
    }

    // Built as the application builds it: only the first page, even once the window has
    // painted; a page shown is built on its own.
    void pages_are_built_when_first_shown() {
        window.reset(); // one window at a time: each installs the process-wide error hooks
        MainWindow deferred(nullptr, MainWindow::PageBuilding::WhenNeeded);
        QCOMPARE(deferred.stacked_widget->count(), int(ALL_TABS.size()));
        // The stack has an entry for each tab from the start, but tabs lists only the pages really
        // built.
        QCOMPARE(deferred.tabs.size(), 1u);
        QCOMPARE(deferred.stacked_widget->currentWidget(), deferred.tabs.at(Tabs::Video));
        deferred.show();
        QVERIFY(QTest::qWaitForWindowExposed(&deferred));
        // Gives the event loop time to run work put off until after the first paint, so a page
        // built too eagerly would be counted below.
        QTest::qWait(50);
        QCOMPARE(deferred.tabs.size(), 1u);

        // In tab_index order, since the index picks the name: Settings is 6, hence
        // quillane::SettingsTab. The class name proves that the real page took the place.
        const QStringList classes{"VideoTab", "MultiAudioTab", "MultiSubtitleTab", "ChapterTab",
                                  "TagsTab",  "OutputTab",     "SettingsTab"};
        // Back to front on purpose: each new page goes in below ones already built and must not
        // shift their indexes.
        for (Tabs tab : {Tabs::Settings, Tabs::Output, Tabs::Audio}) {
            deferred.nav->tab_button_group->button(tab_index(tab))->click();
            QCOMPARE(deferred.stacked_widget->currentIndex(), tab_index(tab));
            QCOMPARE(deferred.stacked_widget->currentWidget(), deferred.tabs.at(tab));
            QCOMPARE(deferred.tabs.at(tab)->metaObject()->className(),
                     QStringLiteral("quillane::") + classes[tab_index(tab)]);
        }
        // Video plus the three just visited. The unchanged stack count shows that pages replace
        // the entry at their index instead of being added.
        QCOMPARE(deferred.tabs.size(), 4u);
        QCOMPARE(deferred.stacked_widget->count(), int(ALL_TABS.size()));
        deferred.nav->tab_button_group->button(0)->click();
        QCOMPARE(deferred.stacked_widget->currentWidget(), deferred.tabs.at(Tabs::Video));
    }

    // Pages talk to each other once one inspects a file or all are reset: these build every
    // page at once; showing a page builds only that one.
    void pages_built_when_first_needed_data() {
        // The trigger text selects the branch in the test. Two built pages are the first one plus
        // the one moved to; the other triggers need the full set.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("built");
        QTest::newRow("navigation button") << "navigation" << 2;
        QTest::newRow("wheel over the navigation") << "wheel" << 2;
        QTest::newRow("a page starts inspecting a file") << "inspection" << int(ALL_TABS.size());
        QTest::newRow("reset of all pages") << "reset" << int(ALL_TABS.size());
        QTest::newRow("the output page looks the pages up") << "lookup" << int(ALL_TABS.size());
    }
    void pages_built_when_first_needed() {
        QFETCH(QString, trigger);
        QFETCH(int, built);
        window.reset();
        MainWindow deferred(nullptr, MainWindow::PageBuilding::WhenNeeded);
        // The final else stands for "reset", so a misspelt trigger in a row would run that branch
        // without notice.
        if (trigger == "navigation")
            deferred.nav->tab_button_group->button(3)->click();
        else if (trigger == "wheel")
            send_wheel(deferred.nav, -120);
        else if (trigger == "inspection")
            emit GSigs().main_window_set_disabled(true);
        else if (trigger == "lookup")
            QVERIFY(page_of<ChapterTab>(&deferred, Tabs::Chapters));
        else
            deferred.reset_all_tabs();
        QCOMPARE(deferred.tabs.size(), size_t(built));
        for (const auto& [tab, page] : deferred.tabs)
            QCOMPARE(deferred.stacked_widget->widget(tab_index(tab)), page);
        // Button 3 leads to index 3 and one wheel step down from 0 leads to 1; the other triggers
        // build pages but must leave the first one current.
        const int expected = trigger == "navigation" ? 3 : trigger == "wheel" ? 1 : 0;
        QCOMPARE(deferred.stacked_widget->currentIndex(), expected);
        QCOMPARE(deferred.stacked_widget->currentWidget(),
                 deferred.tabs.at(ALL_TABS[size_t(expected)]));
    }

    // At the default size every input page and the output page fit: no page scroll bar beside
    // the MediaInfo tree's.
    void default_size_fits_the_job_pages() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The bound is inclusive, so the settings page is measured as well.
        for (int i = 0; i <= tab_index(Tabs::Settings); ++i) {
            window->nav->tab_button_group->button(i)->click();
            QWidget* page = window->stacked_widget->widget(i);
            QTest::qWait(50); // the layouts settle
            // The search is recursive. A tree view derives from QAbstractScrollArea and not from
            // QScrollArea, so it isn't found and may scroll.
            for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
                if (!area->isVisible())
                    continue;
                QWidget* content = area->widget();
                // The failure text gives the height needed against the height available; the
                // content height reads -1 if its layout doesn't depend on the width.
                QVERIFY2(!area->verticalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("page %1: content %2 in a view of %3")
                                        .arg(i)
                                        .arg(content->heightForWidth(area->viewport()->width()))
                                        .arg(area->viewport()->height())));
            }
        }
    }

    void hub_drives_the_status_bar() {
        // The second argument is a time in milliseconds: 0 keeps the message until it is cleared,
        // while the 50 further down lets it vanish by itself, which QTRY_COMPARE waits for.
        emit GSigs().main_window_update_status_tip(QStringLiteral("Parsing input..."), 0);
        QCOMPARE(window->status_bar->currentMessage(), QStringLiteral("Parsing input..."));
        emit GSigs().main_window_clear_status_tip();
        QCOMPARE(window->status_bar->currentMessage(), QString());
        emit GSigs().main_window_update_status_tip(QStringLiteral("Job added to queue"), 50);
        QCOMPARE(window->status_bar->currentMessage(), QStringLiteral("Job added to queue"));
        QTRY_COMPARE(window->status_bar->currentMessage(), QString());

        emit GSigs().main_window_progress_bar_busy(true);
        QVERIFY(!window->status_progress_bar->isHidden());
        // A progress bar with minimum and maximum both 0 shows Qt's moving busy indicator. Going
        // idle must restore 100, or the bar would stay in that mode.
        QCOMPARE(window->status_progress_bar->maximum(), 0);
        emit GSigs().main_window_progress_bar_busy(false);
        QVERIFY(window->status_progress_bar->isHidden());
        QCOMPARE(window->status_progress_bar->maximum(), 100);

        emit GSigs().main_window_set_disabled(true);
        QVERIFY(!window->isEnabled());
        QVERIFY(!window->nav->isEnabled());
        emit GSigs().main_window_set_disabled(false);
        QVERIFY(window->isEnabled());

        emit GSigs().switch_to_settings();
        QCOMPARE(window->stacked_widget->currentIndex(), tab_index(Tabs::Settings));
        QVERIFY(window->nav->tab_button_group->button(tab_index(Tabs::Settings))->isChecked());
    }

    // Indexes run from 0 (video) to 6 (settings). Scrolling down stops at 5, scrolling up may
    // leave 6, and the size of the delta doesn't count: -720 from 1 gives 2, not 7.
    void wheel_over_navigation_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("down from video") << 0 << -120 << 1;
        QTest::newRow("down by a large delta is one page") << 1 << -720 << 2;
        QTest::newRow("down from chapters to tags") << 3 << -120 << 4;
        QTest::newRow("down from tags to output") << 4 << -120 << 5;
        QTest::newRow("never down into settings") << 5 << -120 << 5;
        QTest::newRow("up from settings to output") << 6 << 120 << 5;
        QTest::newRow("up from audio") << 1 << 120 << 0;
        QTest::newRow("up at the top") << 0 << 120 << 0;
        QTest::newRow("no vertical delta") << 2 << 0 << 2;
    }
    void wheel_over_navigation() {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, expected);
        window->nav->tab_button_group->button(start)->click();
        // Created after the click that sets the start page, so only signals sent during the wheel
        // step are counted. The step must move page and button without a tabRequested.
        QSignalSpy requested(window->nav, &NavigationTabs::tabRequested);
        send_wheel(window->nav, delta);
        QCOMPARE(window->stacked_widget->currentIndex(), expected);
        QVERIFY(window->nav->tab_button_group->button(expected)->isChecked());
        QCOMPARE(requested.count(), 0);
    }

    void reset_lapses_after_one_click() {
        auto* video = new ResettablePage(window.get());
        // Replaces the entry in tabs only; the stack keeps the page built by the window. The
        // window is the parent of the new page and deletes it.
        window->tabs[Tabs::Video] = video;
        emit GSigs().tab_loaded();
        QVERIFY(!window->reset_btn->isHidden());
        window->reset_btn->click();
        QCOMPARE(window->reset_btn->text(), QStringLiteral("Confirm?"));
        // The button must fall back on its own, without a second click. It stays visible because
        // the loaded file is still there to be reset.
        QTRY_COMPARE_WITH_TIMEOUT(window->reset_btn->text(), QStringLiteral("Reset"), 5000);
        QVERIFY(!window->reset_btn->isHidden());
        QCOMPARE(video->resets, 0);
    }

    void a_new_file_ends_a_pending_reset() {
        auto* video = new ResettablePage(window.get());
        window->tabs[Tabs::Video] = video;
        emit GSigs().tab_loaded();
        window->reset_btn->click();
        // Arrives while the button asks for confirmation. The confirmation was meant for the
        // previous file, so the next click has to count as a first one.
        emit GSigs().tab_loaded();
        QCOMPARE(window->reset_btn->text(), QStringLiteral("Reset"));
        window->reset_btn->click(); // asks again instead of resetting
        QCOMPARE(window->reset_btn->text(), QStringLiteral("Confirm?"));
        QCOMPARE(video->resets, 0);
    }

    void two_clicks_reset_every_input_page() {
        auto* video = new ResettablePage(window.get());
        auto* audio = new MultiTrackPage(window.get());
        auto* subtitles = new MultiTrackPage(window.get());
        auto* chapters = new ResettablePage(window.get());
        window->tabs[Tabs::Video] = video;
        window->tabs[Tabs::Audio] = audio;
        window->tabs[Tabs::Subtitles] = subtitles;
        window->tabs[Tabs::Chapters] = chapters;
        // Gives the page a known name, so the warning can be compared in full below.
        window->tabs[Tabs::Output]->setObjectName(QStringLiteral("output_page"));
        LOG().set_log_level(LogLevel::DEBUG);
        // The log may already hold such warnings, so the test compares the increase and not the
        // total.
        const int before = read_log().count(QStringLiteral("does not have a reset_tab"));

        emit GSigs().tab_loaded();
        window->reset_btn->click();
        window->reset_btn->click();
        QCOMPARE(video->resets, 1);
        QCOMPARE(chapters->resets, 1);
        QCOMPARE(audio->track.resets, 1);
        QCOMPARE(subtitles->track.resets, 1);
        QVERIFY(window->reset_btn->isHidden());
        QCOMPARE(window->reset_btn->text(), QStringLiteral("Reset"));

        const QString log = read_log();
        // Four of the seven pages were replaced by resettable ones. Of the tags, output and
        // settings pages left, two must warn, the output page among them.
        QCOMPARE(log.count(QStringLiteral("does not have a reset_tab")), before + 2);
        QVERIFY(log.contains(QStringLiteral(
            "WARNING - [FE]: Tab quillane::OutputTab(objectName=\"output_page\") does not "
            "have a reset_tab method or multi_track attribute.")));
    }

    // Case doesn't matter, and a text that names no scheme falls back to Dark instead of failing.
    void configuration_applied_at_start_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("expected");
        QTest::newRow("Dark") << "Dark" << int(ColorScheme::Scheme::Dark);
        QTest::newRow("lower-case dark") << "dark" << int(ColorScheme::Scheme::Dark);
        QTest::newRow("unknown text") << "Sepia" << int(ColorScheme::Scheme::Dark);
        QTest::newRow("Light") << "Light" << int(ColorScheme::Scheme::Light);
        QTest::newRow("Auto follows the system (light offscreen)")
            << "Auto" << int(ColorScheme::Scheme::Light);
    }
    void configuration_applied_at_start() {
        QFETCH(QString, theme);
        QFETCH(int, expected);
        MainWindow::apply_configuration(theme, LogLevel::INFO);
        QCOMPARE(int(color_scheme().current()), expected);
        // The line repeats the theme as it was passed in: the second row logs "dark", not "Dark".
        QVERIFY(read_log().contains(
            QStringLiteral("INFO - [BE]: Applied config - Theme: %1, Log Level: INFO").arg(theme)));
        // Drops the applied scheme, which is process-wide and would otherwise carry over into the
        // next row or test.
        color_scheme().unset();
    }

    void quiet_log_level_skips_the_applied_line() {
        MainWindow::apply_configuration(QStringLiteral("Auto"), LogLevel::WARNING);
        QCOMPARE(LOG().log_level(), LogLevel::WARNING);
        // At WARNING the info marker itself would be dropped, so the level is lowered before it is
        // written.
        LOG().set_log_level(LogLevel::DEBUG);
        LOG().info(QStringLiteral("marker after quiet start"));
        const QString log = read_log();
        const qsizetype marker = log.lastIndexOf(QStringLiteral("marker after quiet start"));
        // Cuts out the line before the marker. With "a\nb\nX marker" the marker is at 6,
        // previous_line is 3 and line_before is 1, so the text checked is "\nb\nX ": the whole
        // previous line and the start of the marker's own.
        const qsizetype previous_line = log.lastIndexOf(QLatin1Char('\n'), marker);
        const qsizetype line_before = log.lastIndexOf(QLatin1Char('\n'), previous_line - 1);
        QVERIFY(!log.mid(line_before, marker - line_before)
                     .contains(QStringLiteral("Applied config - Theme: Auto, Log Level: WARNING")));
    }

    void exception_in_a_click_handler_is_shown_and_the_loop_goes_on() {
        // On the stack although it has a parent: it is destroyed first and removes itself from the
        // window's children, so it isn't deleted twice.
        QPushButton thrower(QStringLiteral("Throw"), window.get());
        connect(&thrower, &QPushButton::clicked, this,
                [] { throw std::runtime_error("the handler failed"); });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Filters by title because showing the window can add QtError reports, which would spoil a
        // plain count.
        const auto unhandled = [] { return shown_titled(QStringLiteral("Unhandled Exception")); };
        QTest::mouseClick(&thrower, Qt::LeftButton);
        QTRY_COMPARE(unhandled().size(), 1);
        const Shown shown = unhandled().first();
        // Only the start is compared: the message, a blank line, then the type with the message.
        // More text may follow.
        QVERIFY2(shown.report.startsWith(QStringLiteral(
                     "Unhandled exception:\nthe handler failed\n\nstd::runtime_error: the handler "
                     "failed")),
                 qPrintable(shown.report));
        QCOMPARE(shown.parent, window.get());

        // The event loop still runs, and the same button works again.
        bool later = false;
        QTimer::singleShot(0, this, [&later] { later = true; });
        QTRY_VERIFY(later);
        QTest::mouseClick(&thrower, Qt::LeftButton);
        QTRY_COMPARE(unhandled().size(), 2);
    }

    // A start that fails may never get past its dialog: the log has the report already.
    void unhandled_report_is_logged_before_it_is_shown() {
        QString log_when_shown;
        // Reads the log from inside the presenter, which captures what had been written at that
        // moment; reading it afterwards would not prove the order.
        set_error_presenter([&log_when_shown](const QString&, const QString&, QWidget*) {
            log_when_shown = read_log();
        });
        try {
            throw std::runtime_error("database disk image is malformed (test)");
        } catch (...) {
            // Gets only the context text, so it has to be called inside the catch block, while the
            // exception is still the current one.
            report_unhandled_exception(QStringLiteral("Raised while building the main window."));
        }
        // Restored before the checks: a failing QVERIFY returns at once and would leave a
        // presenter that refers to a dead local.
        set_error_presenter(record);
        QVERIFY(QFile::exists(LOG().log_file()));
        QVERIFY(log_when_shown.contains("database disk image is malformed (test)"));
        QVERIFY(log_when_shown.contains("Raised while building the main window."));
    }

    // An event handler of an object on a worker thread throws: no dialog may be built there;
    // the report goes to the log instead.
    void exception_on_a_worker_thread_goes_to_the_log() {
        class Thrower : public QObject {
        protected:
            bool event(QEvent*) override { throw std::runtime_error("worker handler failed"); }
        };
        g_shown.clear();
        std::thread([] {
            // Created inside the thread because sendEvent() requires a receiver that belongs to
            // the calling thread. Were the exception to leave the thread function, std::terminate
            // would end the whole test program.
            Thrower thrower;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &event);
        }).join();
        // A dialog wrongly queued for the UI thread would appear here, before the list is checked.
        QCoreApplication::processEvents();
        QCOMPARE(g_shown.size(), 0);
        QVERIFY(read_log().contains("worker handler failed"));
    }

    void qt_messages_data() {
        // The kind selects the case in the switch below. Warnings and critical messages each open
        // one dialog; debug and info messages open none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("warning") << 0 << 1;
        QTest::newRow("critical") << 1 << 1;
        QTest::newRow("debug") << 2 << 0;
        QTest::newRow("info") << 3 << 0;
    }
    void qt_messages() {
        QFETCH(int, kind);
        QFETCH(int, dialogs);
        g_shown.clear();
        switch (kind) {
        case 0:
            qWarning("QObject::connect: No such signal");
            break;
        case 1:
            qCritical("QObject::connect: No such signal");
            break;
        case 2:
            qDebug("QObject::connect: No such signal");
            break;
        default:
            qInfo("QObject::connect: No such signal");
            break;
        }
        // Delivers queued reports; without it the rows that expect no dialog would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(g_shown.size(), dialogs);
        if (dialogs) {
            QCOMPARE(g_shown[0].title, QStringLiteral("QtError"));
            QCOMPARE(g_shown[0].report, QStringLiteral("QObject::connect: No such signal"));
            QCOMPARE(g_shown[0].parent, window.get());
        }
    }

    void message_from_another_thread_is_shown_on_the_ui_thread() {
        g_shown.clear();
        std::thread([] { qWarning("from a worker"); }).join();
        // Still empty after the join: the message is only queued, and it can't be shown before
        // QTRY_COMPARE runs the event loop.
        QCOMPARE(g_shown.size(), 0);
        QTRY_COMPARE(g_shown.size(), 1);
        QCOMPARE(g_shown[0].report, QStringLiteral("from a worker"));
        QVERIFY(g_shown[0].on_ui_thread);
    }

    void message_while_its_dialog_is_open_does_not_cascade() {
        g_shown.clear();
        // Like a modal dialog: a message raised while it runs its event loop.
        set_error_presenter([](const QString& title, const QString& report, QWidget* parent) {
            record(title, report, parent);
            // If this message were shown too, its dialog would raise the next one, and so on
            // without end.
            qWarning("raised by the dialog");
            QCoreApplication::processEvents();
        });
        qWarning("first");
        QTRY_COMPARE(g_shown.size(), 1);
        // One more round, so that a second report left in the queue would be counted.
        QCoreApplication::processEvents();
        set_error_presenter(record);
        QCOMPARE(g_shown.size(), 1);
        QCOMPARE(g_shown[0].report, QStringLiteral("first"));
        // The suppressed message isn't lost: it is logged as an error.
        QVERIFY(read_log().contains(QStringLiteral("ERROR - [FE]: QtError: raised by the dialog")));
    }

    void hooks_end_with_the_window() {
        window.reset();
        g_shown.clear();
        // Swallows the expected warning and also fails the test if it doesn't arrive, which shows
        // that Qt Test's own message handler is back in place.
        QTest::ignoreMessage(QtWarningMsg, "after the window");
        qWarning("after the window");
        QCOMPARE(g_shown.size(), 0);
    }

    void start_up_problems_are_shown_once_after_show() {
        // Counts all reports except QtError ones, which showing the window can add at unknown
        // times.
        const auto problems = [] { return g_shown.size() - shown_titled("QtError").size(); };
        window->show_after_start(QStringLiteral("Settings Reset"),
                                 QStringLiteral("config.toml was moved aside"));
        QCoreApplication::processEvents();
        QCOMPARE(problems(), 0);
        window->show();
        QTRY_COMPARE(problems(), 1);
        QCOMPARE(g_shown.last().title, QStringLiteral("Settings Reset"));
        QCOMPARE(g_shown.last().report, QStringLiteral("config.toml was moved aside"));
        // A second show must not repeat a problem already reported.
        window->hide();
        window->show();
        QCoreApplication::processEvents();
        QCOMPARE(problems(), 1);
        // The window is already visible, so this one must appear without waiting for another show.
        window->show_after_start(QStringLiteral("Queue"), QStringLiteral("2 jobs set aside"));
        QTRY_COMPARE(problems(), 2);
    }

    void old_logs_are_pruned_after_start() {
        // Pruning belongs to the start of a window, so the one from init() goes first and a new
        // one is made once the files are there.
        window.reset();
        LOG().info(QStringLiteral("make sure this run's log exists"));
        const QDir logs = QFileInfo(LOG().log_file()).absoluteDir();
        for (int i = 0; i < 60; ++i) {
            // The number is padded to two digits, so 7 gives "07" and the 60 names are all
            // distinct.
            QFile old(logs.filePath(QStringLiteral("quillane_2001-01-01_00-00-%1_abcdefg.log")
                                        .arg(i % 60, 2, 10, QLatin1Char('0'))));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        // Confirms the starting point: with 50 files or fewer, the count below could hold without
        // any pruning.
        QVERIFY(logs.entryList({QStringLiteral("*.log")}, QDir::Files).size() > 50);
        window = std::make_unique<MainWindow>();
        QTRY_COMPARE_WITH_TIMEOUT(logs.entryList({QStringLiteral("*.log")}, QDir::Files).size(), 50,
                                  5000);
        // The limit of 50 includes the log in use, which must survive as the newest.
        QVERIFY(QFile::exists(LOG().log_file()));
    }
};

// Written out instead of using QTEST_MAIN, because the tests need a QuillaneApplication, and it
// has to exist before any widget. The .moc included below supplies the meta-objects of the
// Q_OBJECT classes defined in this .cpp.
int main(int argc, char* argv[]) {
    QuillaneApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
