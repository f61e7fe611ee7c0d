// The first open of the Output page as a user meets it: the main window is up with its pages
// built when needed, the stored queue holds 10,000 jobs, and a second after the window has
// shown the Output button is clicked. Timed from the click to the painted queue table: building
// the page, and whatever of the queue's loading (which starts once the window has painted) is
// not done by then. Each round is a fresh process (a process loads its queue once), beside the
// same open with an empty queue and a click at once after the first paint (no time for the
// queue to be read ahead).

#include "bench_stored_jobs.h"
#include "bench_timing.h"
#include "core/media/media_info.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace quillane;

namespace {

constexpr int ROUNDS = 9;
const char* const CHILD_ARGUMENT = "--open-output-page";
// As the start-up bench reads the memory: a second after the window has shown.
constexpr int CLICK_AFTER_MS = 1000;

// Notes the first paint of the Output page's queue table, wherever the page comes from.
class TablePaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            const auto* table = qobject_cast<const QTableView*>(watched->parent());
            painted = table && qobject_cast<const OutputTab*>(table->parentWidget()) &&
                      table->viewport() == watched;
        }
        return false;
    }
};

// The timed part, a function of its own so that a profiler can be pointed at it
// (valgrind --tool=callgrind --toggle-collect='*click_and_wait_for_table*'). Returns -1 when
// the table was not painted.
[[gnu::noinline]] double click_and_wait_for_table(MainWindow& window) {
    TablePaintWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    QAbstractButton* output = window.nav->tab_button_group->button(tab_index(Tabs::Output));
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(output, Qt::LeftButton);
    while (!watch.painted && timer.elapsed() < 30000)
        QCoreApplication::processEvents();
    return watch.painted ? timer.nsecsElapsed() / 1e6 : -1;
}

// In the child: the window as main() builds it, then the click after click_after_ms. Prints the
// milliseconds.
int open_output_page(int argc, char* argv[], int click_after_ms) {
    QuillaneApplication app(argc, argv);
    ensure_utf8_ctype();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    set_error_presenter([](const QString& title, const QString& report, QWidget*) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(report));
    });
    MainWindow window(nullptr, MainWindow::PageBuilding::WhenNeeded);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    if (click_after_ms > 0)
        QTest::qWait(click_after_ms);

    const double ms = click_and_wait_for_table(window);
    if (ms < 0)
        return 1;
    const auto* page = window.findChild<OutputTab*>();
    std::printf("open_ms=%.3f rows=%d\n", ms, page->queue_model->rowCount());
    return 0;
}

// In the parent: one child in working_dir (its runtime folder is working_dir/runtime).
double run_child(const QString& working_dir, int expected_rows, int click_after_ms) {
    QProcess child;
    child.setWorkingDirectory(working_dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(CHILD_ARGUMENT), QString::number(click_after_ms)});
    child.waitForFinished(60000);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("open_ms=");
    const QByteArray expected = " rows=" + QByteArray::number(expected_rows);
    if (child.exitCode() != 0 || at < 0 || !out.contains(expected)) {
        std::fprintf(stderr, "the Output page did not open as expected:\n%s%s\n", out.constData(),
                     child.readAllStandardError().constData());
        std::exit(1);
    }
    return out.mid(at + 8).split(' ').value(0).toDouble();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 2 && qstrcmp(argv[1], CHILD_ARGUMENT) == 0)
        return open_output_page(argc, argv, std::atoi(argv[2]));

    QCoreApplication app(argc, argv);
    QTemporaryDir empty_dir, jobs_dir;
    QDir(jobs_dir.path()).mkpath(QStringLiteral("runtime"));
    const QString db = jobs_dir.filePath(QStringLiteral("runtime/queue.db"));
    bench::fill_queue_db(db, 10000);
    // Each round loads a copy of it, as it was written: a load may write to its file.
    const QString pristine = db + QStringLiteral(".pristine");
    QFile::copy(db, pristine);

    run_child(empty_dir.path(), 0, 0); // untimed: fills the page cache, writes the settings
    std::vector<double> jobs_ms, empty_ms, at_once_ms;
    const auto fresh_copy = [&] {
        QFile::remove(db);
        QFile::copy(pristine, db);
    };
    for (int i = 0; i < ROUNDS; ++i) {
        fresh_copy();
        jobs_ms.push_back(run_child(jobs_dir.path(), 10000, CLICK_AFTER_MS));
        empty_ms.push_back(run_child(empty_dir.path(), 0, CLICK_AFTER_MS));
        fresh_copy();
        at_once_ms.push_back(run_child(jobs_dir.path(), 10000, 0));
    }
    std::printf("  click on Output %d ms after the window showed, to the painted table: 10,000 "
                "jobs %.1f ms, empty queue %.1f ms; clicked at once, 10,000 jobs %.1f ms (median "
                "of %d, one process each)\n",
                CLICK_AFTER_MS, bench::median(jobs_ms), bench::median(empty_ms),
                bench::median(at_once_ms), ROUNDS);
    bench::report("output_page_first_open_10000_jobs_ms", bench::median(jobs_ms), 50.0);
    return 0;
}
