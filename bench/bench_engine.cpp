// What the engine costs per MP4Box output line: one job whose stand-in prints 100,000 progress
// lines as fast as it can, run through the engine (parsing, queue update, one listener call per
// line) against a bare QProcess loop that reads the same lines and drops them.
#include "bench_timing.h"
#include "core/logger.h"
#include "core/queue/queue_manager.h"
#include "core/mux/video_muxer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillane;

namespace {
constexpr int kLines = 100000;
constexpr int kRounds = 5;
const QString kStandIn = QStringLiteral(FAKE_MP4BOX);

class CountingListener : public QueueCallback {
public:
    // Does nothing but count, so the listener itself adds next to nothing to the measured engine
    // time.
    void on_job_progress(const MuxJob&, double, const QString&) override { ++calls; }
    long calls = 0;
};

// The clock covers the launch of the process as well as the reading, as it does around
// mux_from_job in engine_seconds.
double bare_loop_seconds() {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kStandIn, {QStringLiteral("-new"), QStringLiteral("out.mp4")},
                  QIODevice::ReadOnly);
    long lines = 0;
    // The wait returns false once the process has ended; the bytesAvailable test then keeps the
    // loop going for lines that are still buffered, which would otherwise go uncounted.
    while (process.waitForReadyRead(-1) || process.bytesAvailable() > 0) {
        while (process.canReadLine()) {
            (void)process.readLine();
            ++lines;
        }
    }
    process.waitForFinished(-1);
    if (lines != kLines)
        std::fprintf(stderr, "baseline read %ld lines\n", lines);
    return timer.nsecsElapsed() / 1e9;
}

// Only mux_from_job is timed: adding the job and building the muxer come before the clock starts,
// the checks and the removal after it stops.
double engine_seconds(QueueManager& queue, CountingListener& listener) {
    MuxJob job;
    job.video = VideoState{QStringLiteral("in.mp4")};
    job.output_file = QStringLiteral("out.mp4");
    queue.add_job(job);
    VideoMuxer engine(nullptr, queue, [] { return kStandIn; });
    // The listener is shared by all rounds, so the count starts again here.
    listener.calls = 0;
    QElapsedTimer timer;
    timer.start();
    engine.mux_from_job(job);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A full run gives one call per line and one more, 100,001 in all. A mismatch is only printed;
    // the time still counts.
    if (listener.calls != kLines + 1 || queue.get_job(job.job_id)->status != JobStatus::COMPLETED)
        std::fprintf(stderr, "engine run heard %ld progress calls\n", listener.calls);
    // Leaves the queue as it was, so that later rounds do not run with a longer one.
    queue.remove_job(job.job_id);
    return seconds;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; of five
// values it returns index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double overhead(LogLevel level, QueueManager& queue, CountingListener& listener) {
    LOG().set_log_level(level);
    std::vector<double> baseline;
    std::vector<double> engine;
    // The two kinds of run alternate, so a slow spell of the machine falls on both. Medians of 0.2
    // s bare and 0.5 s engine would give 2.5.
    for (int round = 0; round < kRounds; ++round) {
        baseline.push_back(bare_loop_seconds());
        engine.push_back(engine_seconds(queue, listener));
    }
    return median(engine) / median(baseline);
}
} // namespace

int main() {
    // The log of this run (RUNTIME_DIR follows the working directory) stays out of the tree.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QFile scenario(work.filePath(QStringLiteral("scenario.txt")));
    if (!scenario.open(QIODevice::WriteOnly))
        return 1;
    scenario.write("progress_lines=" + QByteArray::number(kLines) + "\nexit_code=0\n");
    scenario.close();
    // Child processes inherit this variable, so it is set before the first one starts.
    qputenv("FAKE_MP4BOX_SCENARIO", QFile::encodeName(scenario.fileName()));

    QueueManager queue;
    CountingListener listener;
    queue.register_callback(&listener);
    const double info = overhead(LogLevel::INFO, queue, listener);
    bench::report("engine_line_overhead", info, 3.0);
    const double debug = overhead(LogLevel::DEBUG, queue, listener);
    bench::report("engine_line_overhead_debug", debug, 3.0);
    // The listener is destroyed before the queue, which must not keep a pointer to it.
    queue.unregister_callback(&listener);
    return 0;
}
