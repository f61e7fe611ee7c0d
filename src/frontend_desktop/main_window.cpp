/*
 * Builds the main window: navigation beside a stack of pages, and a status bar with a busy
 * indicator and a reset button. Other code reaches it mainly through the signals of GlobalSignals,
 * connected in the constructor. Pages are built at once or when needed; until then an empty widget
 * holds a page's index in the stack, and `tabs` lists only pages that exist. Code that looks up a
 * page with tabs.at() therefore builds it first. Start-up problems wait in a list until the window
 * has been shown.
 */
#include "frontend_desktop/main_window.h"

#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/version.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/page_shortcuts.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/tab_registry.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/widgets/batch_dialog.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace quillane {

namespace {
constexpr int BUSY_INDICATOR_WIDTH = 170;
constexpr int PAGE_STACK_MIN_WIDTH = 500;
constexpr QSize DEFAULT_WINDOW_SIZE{1000, 700};
const QString RESET_TEXT = QStringLiteral("Reset");
const QString CONFIRM_TEXT = QStringLiteral("Confirm?");

// Calls a method by name on pages that share no common interface. The lookup needs the signature
// with its brackets, "reset_tab()", the call only the bare name. False also when `object` is null,
// which lets the caller try the next way.
bool invoke_if_present(QObject* object, const char* signature, const char* name) {
    if (!object || object->metaObject()->indexOfMethod(signature) < 0)
        return false;
    return QMetaObject::invokeMethod(object, name);
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1(objectName=\"%2\")")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}
} // namespace

MainWindow::MainWindow(QWidget* parent, PageBuilding page_building)
    : QMainWindow(parent), conf(Conf()) {
    setWindowTitle(QStringLiteral("%1 %2").arg(program_name, conf.version()));
    _error_hooks = std::make_unique<ErrorHooks>(this);

    GlobalSignals& hub = GSigs();
    connect(&hub, &GlobalSignals::main_window_update_status_tip, this,
            &MainWindow::update_status_tip);
    connect(&hub, &GlobalSignals::main_window_clear_status_tip, this,
            &MainWindow::clear_status_tip);
    connect(&hub, &GlobalSignals::main_window_set_disabled, this, &MainWindow::set_window_disabled);
    connect(&hub, &GlobalSignals::main_window_progress_bar_busy, this,
            &MainWindow::set_progress_bar_busy);
    connect(&hub, &GlobalSignals::switch_to_settings, this, &MainWindow::switch_to_settings);
    connect(&hub, &GlobalSignals::batch_requested, this, &MainWindow::open_batch);

    status_bar = new QStatusBar(this);
    setStatusBar(status_bar);
    status_progress_bar = new QProgressBar(this);
    status_progress_bar->setFixedWidth(BUSY_INDICATOR_WIDTH);
    status_progress_bar->hide();
    status_bar->addPermanentWidget(status_progress_bar);

    _reset_timer = new QTimer(this);
    _reset_timer->setInterval(RESET_CONFIRM_MS);
    // The timer repeats by default; on_reset_timeout stops it, which also makes isActive() false
    // again.
    connect(_reset_timer, &QTimer::timeout, this, &MainWindow::on_reset_timeout);
    reset_btn = new QPushButton(RESET_TEXT, this);
    connect(reset_btn, &QPushButton::clicked, this, &MainWindow::on_reset_clicked);
    reset_btn->hide();
    status_bar->addPermanentWidget(reset_btn);
    connect(&hub, &GlobalSignals::tab_loaded, this, &MainWindow::on_tab_loaded);

    nav = new NavigationTabs(this);
    stacked_widget = new ResizableStackedWidget(this);
    stacked_widget->setMinimumWidth(PAGE_STACK_MIN_WIDTH);
    for (Tabs tab : ALL_TABS) {
        // The first page is built in either mode, since the stack shows it from the start.
        if (page_building == PageBuilding::AtOnce || tab == ALL_TABS.front()) {
            build_page(tab);
        } else {
            // Without it the later pages would move down and an index would no longer match its
            // tab.
            stacked_widget->addWidget(new QWidget(stacked_widget)); // holds the page's place
            _pages_pending = true;
        }
    }
    connect(nav, &NavigationTabs::tabRequested, this, [this](int index) {
        // Built before the switch, or the empty placeholder would be shown.
        build_page_if_missing(index);
        stacked_widget->setCurrentIndex(index);
    });
    if (_pages_pending) {
        // Pages talk to each other through the hub once a file is being inspected, and every
        // inspection starts by disabling the window: all of them must be there by then.
        connect(&hub, &GlobalSignals::main_window_set_disabled, this,
                &MainWindow::build_remaining_pages);
    }
    // Sends the navigation's wheel events through eventFilter().
    nav->installEventFilter(this);
    install_page_shortcuts(*this);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(nav, 1);
    layout->addWidget(build_v_line(QMargins(1, 1, 1, 1)));
    layout->addWidget(stacked_widget, 5);
    setCentralWidget(central);
    resize(DEFAULT_WINDOW_SIZE);

    apply_configuration(conf.theme(), conf.log_level());
    // The window is not shown yet, so this only queues the message; the first showEvent gets it
    // presented.
    if (const std::optional<QString>& problem = conf.load_problem())
        show_after_start(QStringLiteral("Settings Error"), *problem);

    // Clean-up starts about a second after construction. With `this` as context, neither timer
    // fires once the window is gone.
    QTimer::singleShot(1000, this,
                       [this] { QTimer::singleShot(1, this, [this] { start_log_clean_up(); }); });
}

MainWindow::~MainWindow() = default;

// Creates the page and puts it at its tab's index. The insertion pushes a placeholder one place
// down, so it is fetched beforehand and removed by pointer; afterwards the count is as before.
// During construction there may be no placeholder, and the page is simply added.
void MainWindow::build_page(Tabs tab) {
    QWidget* page = get_tab_widget_class(tab).create(this);
    const int index = tab_index(tab);
    QWidget* place = stacked_widget->widget(index);
    stacked_widget->insertWidget(index, page);
    tabs[tab] = page;
    if (place) {
        stacked_widget->removeWidget(place);
        delete place;
    }
}

// Indexes outside ALL_TABS are ignored and an existing page is left alone, so it can be called
// before every switch.
void MainWindow::build_page_if_missing(int index) {
    if (index >= 0 && std::size_t(index) < ALL_TABS.size() && !tabs.contains(ALL_TABS[index]))
        build_page(ALL_TABS[index]);
}

void MainWindow::build_remaining_pages() {
    if (!_pages_pending)
        return;
    // Cleared before building, so a call that arrives while a page is being built returns at once.
    _pages_pending = false;
    for (Tabs tab : ALL_TABS) {
        if (!tabs.contains(tab))
            build_page(tab);
    }
}

void MainWindow::apply_configuration(const QString& theme, LogLevel log_level) {
    apply_theme(theme);
    // Set first, so the message below is already subject to the new level.
    LOG().set_log_level(log_level);
    LOG().info(QStringLiteral("Applied config - Theme: %1, Log Level: %2")
                   .arg(theme, log_level_name(log_level)));
}

void MainWindow::start_log_clean_up() {
    // Neither the result nor a failure matters to anyone; the next start tries again.
    auto* worker = new GeneralWorker(this, [] { LOG().clean_up_logs(MAX_LOGS); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void MainWindow::update_status_tip(const QString& message, int timer) {
    // While a message is held, others are dropped, not kept for later.
    if (!_held_status.isEmpty())
        return;
    // Zero or a negative time means no time limit: the message stays until it is replaced or
    // cleared.
    status_bar->showMessage(message, timer > 0 ? timer : 0);
}

void MainWindow::clear_status_tip() {
    if (!_held_status.isEmpty())
        return;
    status_bar->clearMessage();
}

// Shows a message that update_status_tip and clear_status_tip leave alone until release_status_tip
// is called. An empty message holds nothing.
void MainWindow::hold_status_tip(const QString& message) {
    _held_status = message;
    status_bar->showMessage(message);
}

// Only lifts the hold: the text stays visible until the next update or clear.
void MainWindow::release_status_tip() {
    _held_status.clear();
}

// Calls are not counted: disabling twice and enabling once leaves the window enabled.
void MainWindow::set_window_disabled(bool disabled) {
    // Remembered before disabling, which can take the focus away. The isEnabled() test keeps a
    // second disable from overwriting the widget noted by the first.
    if (disabled && isEnabled())
        _focus_before_busy = focusWidget();
    setDisabled(disabled);
    // A keyboard user goes on where they were, not from nowhere.
    if (!disabled && _focus_before_busy && _focus_before_busy->isVisible() &&
        _focus_before_busy->isEnabled())
        _focus_before_busy->setFocus(Qt::OtherFocusReason);
    if (!disabled)
        _focus_before_busy = nullptr;
}

void MainWindow::set_progress_bar_busy(bool busy) {
    if (busy) {
        // A range of 0 to 0 makes Qt draw a moving busy indicator instead of a percentage.
        status_progress_bar->setRange(0, 0);
        status_progress_bar->show();
    } else {
        status_progress_bar->hide();
        status_progress_bar->setRange(0, 100);
    }
}

// Switches pages from code. Unlike the tabRequested handler it also checks the navigation button,
// so the two stay in step.
void MainWindow::show_page(int index) {
    build_page_if_missing(index);
    stacked_widget->setCurrentIndex(index);
    if (QAbstractButton* button = nav->tab_button_group->button(index))
        button->setChecked(true);
}

// Builds the page on the first call and returns the same one afterwards, without switching to it.
OutputTab& MainWindow::output_page() {
    build_page_if_missing(tab_index(Tabs::Output));
    return *qobject_cast<OutputTab*>(tabs.at(Tabs::Output));
}

void MainWindow::open_batch(const QStringList& paths) {
    build_remaining_pages();
    auto* output = qobject_cast<OutputTab*>(tabs.at(Tabs::Output));
    auto* dialog = new BatchDialog(paths, this);
    // The dialog is shown without blocking, so it has to delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &BatchDialog::jobs_accepted, this, [output](std::vector<MuxJob> jobs) {
        if (output)
            output->add_batch_jobs(std::move(jobs));
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::switch_to_settings() {
    show_page(tab_index(Tabs::Settings));
}

void MainWindow::on_tab_loaded() {
    _reset_timer->stop();
    reset_btn->setText(RESET_TEXT);
    reset_btn->show();
}

void MainWindow::on_reset_clicked() {
    // The first click only arms the button. A second click while the timer runs resets the pages;
    // after a timeout the next click arms it anew.
    if (!_reset_timer->isActive()) {
        reset_btn->setText(CONFIRM_TEXT);
        _reset_timer->start();
        return;
    }
    reset_all_tabs();
    on_pages_reset();
}

// Hides the button until a tab_loaded signal brings it back.
void MainWindow::on_pages_reset() {
    _reset_timer->stop();
    reset_btn->setText(RESET_TEXT);
    reset_btn->hide();
}

void MainWindow::on_reset_timeout() {
    _reset_timer->stop();
    reset_btn->setText(RESET_TEXT);
}

void MainWindow::reset_all_tabs() {
    // Makes sure tabs.at() below finds a page for every tab.
    build_remaining_pages();
    for (Tabs tab : ALL_TABS) {
        QWidget* page = tabs.at(tab);
        if (invoke_if_present(page, "reset_tab()", "reset_tab"))
            continue;
        // A page without this property yields a null pointer, which invoke_if_present turns down,
        // so the warning follows.
        auto* multi_track = page->property("multi_track").value<QObject*>();
        if (invoke_if_present(multi_track, "reset_to_single_tab()", "reset_to_single_tab"))
            continue;
        LOG().warning(
            QStringLiteral("Tab %1 does not have a reset_tab method or multi_track attribute.")
                .arg(describe(page)),
            LogSource::FE);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != nav || event->type() != QEvent::Wheel)
        return QMainWindow::eventFilter(watched, event);
    const int current = stacked_widget->currentIndex();
    const int last = stacked_widget->count() - 1; // the settings page
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // Wheeling walks the input and output pages; it never enters Settings going down.
    if (delta < 0 && current < last - 1) {
        show_page(current + 1);
        return true;
    }
    if (delta > 0 && current > 0) {
        show_page(current - 1);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::show_after_start(const QString& title, const QString& message) {
    _start_up_problems.append({title, message});
    // Before the first show the message just waits. Afterwards each call schedules its own
    // presentation, and one that finds the list empty does nothing.
    if (_shown_once)
        QTimer::singleShot(0, this, [this] { present_start_up_problems(); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (_shown_once)
        return;
    _shown_once = true;
    // After the window has painted, so the dialog opens over a visible window.
    QTimer::singleShot(0, this, [this] { present_start_up_problems(); });
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // exchange() returns the old value, so only the first paint gets past this line.
    if (std::exchange(_painted_once, true))
        return;
    // Once this paint is on the screen; the output page, built at once or opened meanwhile,
    // has loaded the queue itself. Reading ahead costs every start a thread and the memory of
    // the database: a short queue is left to load when the page opens, which takes a moment.
    QTimer::singleShot(0, this, [this] {
        if (!tabs.contains(Tabs::Output) &&
            QFileInfo(QueueStorage::default_path()).size() >= QUEUE_READ_AHEAD_MIN_BYTES)
            QueueManager::instance().read_ahead();
    });
}

void MainWindow::present_start_up_problems() {
    while (!_start_up_problems.isEmpty()) {
        // Taken off the list before it is shown, so a call made while the dialog is open does not
        // show it again.
        const auto [title, message] = _start_up_problems.takeFirst();
        present_error(title, message, this);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Child pages get no close event of their own; the output page must stop its worker here.
    for (const auto& [tab, page] : tabs) {
        // close() is false when a page refuses. The remaining pages are then not asked and the
        // window stays open.
        if (!page->close()) {
            // close() hides the pages that accepted, the visible one perhaps among them, so it is
            // shown again.
            stacked_widget->currentWidget()->show();
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

} // namespace quillane
