// The queue page with 1,000 and with 10,000 jobs, each beside the same page with 10: the time
// from a job's status change, and from a progress update, made on another thread as the worker
// makes them, to the repainted table. Each is measured on the user interface thread: the queued
// signal, the table update and the paint.

#include "bench_timing.h"
#include "core/queue/queue_manager.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace quillane;

namespace {

MuxJob typical_job(int i) {
    MuxJob job;
    job.video = VideoState{QStringLiteral("/media/in/Show S01E%1.mkv").arg(i), nullptr,
                           QStringLiteral("Main"), 0};
    job.audio_tracks = {AudioState{QStringLiteral("/media/in/Show S01E%1.mkv").arg(i), nullptr,
                                   QStringLiteral("Stereo"), 0, true, 2}};
    job.output_file = QStringLiteral("/media/out/Show S01E%1_new.mp4").arg(i);
    return job;
}

// Counts the paints of a widget and the area they covered.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRect area;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area = area.united(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }
};

struct Page {
    std::unique_ptr<QueueManager> queue = std::make_unique<QueueManager>();
    std::unique_ptr<OutputTab> tab;
    QUuid first;
    int jobs;

    explicit Page(int jobs) : jobs(jobs) {
        for (int i = 0; i < jobs; ++i) {
            MuxJob job = typical_job(i);
            job.status = i % 3 == 0 ? JobStatus::COMPLETED : JobStatus::QUEUED;
            queue->add_job(job);
        }
        first = queue->get_all_jobs().front().job_id;
        tab = std::make_unique<OutputTab>(nullptr, *queue);
        tab->resize(1000, 700);
        tab->show();
        (void)QTest::qWaitForWindowExposed(tab.get());
        settle();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Runs `change` on another thread, then times the user interface thread until the table has
    // been painted. Returns milliseconds; `area` gets what was painted.
    double time_to_paint(const std::function<void()>& change, QRect* area = nullptr) {
        settle();
        std::thread(change).join();
        PaintWatch watch(tab->queue_table->viewport());
        QElapsedTimer timer;
        timer.start();
        while (watch.paints == 0 && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (area)
            *area = watch.area;
        return ms;
    }

    double status_change(int round) {
        const JobStatus status = round % 2 ? JobStatus::QUEUED : JobStatus::PROCESSING;
        return time_to_paint([&] { queue->update_job_status(first, status); });
    }

    double progress_update(int round, QRect* area = nullptr) {
        return time_to_paint([&] { queue->update_job_progress(first, round % 100 + 0.5); }, area);
    }
};

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void measure(const char* name, const char* label, double goal_ms, Page& large, Page& small,
             const std::function<double(Page&, int)>& one) {
    constexpr int ROUNDS = 31;
    std::vector<double> large_ms, small_ms;
    for (int i = 0; i < ROUNDS; ++i) {
        large_ms.push_back(one(large, i));
        small_ms.push_back(one(small, i));
    }
    const double l = median(large_ms);
    const double s = median(small_ms);
    std::printf("  %s: %d jobs %.3f ms, %d jobs %.3f ms, ratio %.2f (median of %d)\n", label,
                large.jobs, l, small.jobs, s, l / s, ROUNDS);
    bench::report(name, l, goal_ms);
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir work; // the pages attach a queue store: keep it out of the source tree
    QDir::setCurrent(work.path());
    QApplication app(argc, argv);
    Page huge(10000);
    Page large(1000);
    Page small(10);

    const auto status_change = [](Page& page, int round) { return page.status_change(round); };
    const auto progress_update = [](Page& page, int round) { return page.progress_update(round); };
    measure("status_change_1000_ms", "status change", 50.0, large, small, status_change);
    measure("progress_update_1000_ms", "progress update", 2.0, large, small, progress_update);
    measure("status_change_10000_ms", "status change", 5.0, huge, small, status_change);
    measure("progress_update_10000_ms", "progress update", 0.5, huge, small, progress_update);

    QRect area;
    large.progress_update(7, &area);
    const QTableView* table = large.tab->queue_table;
    std::printf("  a progress update repainted %dx%d px of a %dx%d px table\n", area.width(),
                area.height(), table->viewport()->width(), table->viewport()->height());
    return 0;
}
