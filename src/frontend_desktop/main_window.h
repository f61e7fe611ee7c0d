#pragma once

#include "core/config.h"
#include "core/logger.h"
#include "frontend_desktop/types/tabs.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>

#include <map>
#include <memory>

class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace quillane {

class OutputTab;

class ErrorHooks;
class NavigationTabs;
class ResizableStackedWidget;

// The one window: navigation column, page stack, status bar with busy indicator and Reset.
//
// Reset asks each page, through Qt's meta-object system, for one of:
//   Q_INVOKABLE void reset_tab();                       (video, chapters)
//   Q_PROPERTY(QObject* multi_track ...) whose object has
//   Q_INVOKABLE void reset_to_single_tab();              (audio, subtitles)
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int RESET_CONFIRM_MS = 3000;
    static constexpr int MAX_LOGS = Logger::KEPT_LOGS;
    // A queue file from this size on (some 250 jobs) is read ahead.
    static constexpr qint64 QUEUE_READ_AHEAD_MIN_BYTES = 256 * 1024;

    // WhenNeeded builds only the first page with the window. Another page is built when it is
    // first shown; all of them are built together when a page starts inspecting a file, when
    // all are reset, when files come from outside or when the output page looks the others up,
    // since pages then talk to each other. A long stored queue is read on a thread of its own
    // once the window has painted, so that the output page finds it loaded; that page still
    // reports what the load found, when it opens.
    enum class PageBuilding { AtOnce, WhenNeeded };

    explicit MainWindow(QWidget* parent = nullptr,
                        PageBuilding page_building = PageBuilding::AtOnce);
    ~MainWindow() override;

    // Builds every page not built yet, each in its place in the stack and in `tabs`.
    void build_remaining_pages();
    // The Output page, built if it was not yet (which loads the stored queue).
    OutputTab& output_page();

    // Sets the colour scheme ("Auto": the system's, "Light", anything else dark) and the log level.
    static void apply_configuration(const QString& theme, LogLevel log_level);

    // A problem found while starting (a settings or queue file set aside) is shown once, after
    // the window has been shown. The settings store's own problem is taken at construction.
    void show_after_start(const QString& title, const QString& message);

    Config& conf;
    std::map<Tabs, QWidget*> tabs;
    NavigationTabs* nav;
    ResizableStackedWidget* stacked_widget;
    QStatusBar* status_bar;
    QProgressBar* status_progress_bar;
    QPushButton* reset_btn;

public slots:
    void update_status_tip(const QString& message, int timer);
    void clear_status_tip();
    // Shows message and keeps it against every other status message until released.
    void hold_status_tip(const QString& message);
    void release_status_tip();
    void set_window_disabled(bool disabled);
    void set_progress_bar_busy(bool busy);
    void switch_to_settings();
    void on_tab_loaded();
    void reset_all_tabs();
    // Shows the page of that stack index and checks its navigation button.
    void show_page(int index);
    // Opens a batch dialog for these paths; the jobs it accepts go to the queue through the
    // output page.
    void open_batch(const QStringList& paths);
    // The pages are empty again (Reset, or Add to Queue with "Reset Tabs on Add"): nothing is
    // left to reset, so the Reset button goes until a page takes a file.
    void on_pages_reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_page(Tabs tab);
    void build_page_if_missing(int index);
    void on_reset_clicked();
    void on_reset_timeout();
    void start_log_clean_up();
    void present_start_up_problems();

    std::unique_ptr<ErrorHooks> _error_hooks;
    QTimer* _reset_timer;
    QList<QPair<QString, QString>> _start_up_problems;
    QString _held_status;
    bool _shown_once = false;
    bool _painted_once = false;
    // The control that had the focus when the window went busy: disabling took it away.
    QPointer<QWidget> _focus_before_busy;
    bool _pages_pending = false;
};

} // namespace quillane
