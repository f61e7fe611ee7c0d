// Two jobs at once against one at a time: four jobs of one large raw H.264 (made once with
// ffmpeg and kept beside the program) through the real MP4Box, run by the queue runner with
// N = 2 and N = 1; the wall time ratio is jobs_at_once_2 (ideal 0.5 on two cores). The N = 1
// run is also set against the same four MP4Box runs started bare, one after another
// (jobs_at_once_1_overhead): what the runner, the engine and the queue add.
#include "bench_timing.h"
#include "core/mux/mp4box_arguments.h"
#include "core/queue/queue_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace quillane;

namespace {
constexpr int kJobs = 4;
constexpr int kRounds = 3;
constexpr qint64 kMinInputBytes = 200LL * 1024 * 1024;

QString find_mp4box() {
    QString found = QStandardPaths::findExecutable(QStringLiteral("MP4Box"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("mp4box")) : found;
}

// Noise keeps the frames large, so the file reaches its size in a few seconds of video.
bool make_input(const QString& path) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    const QString part = path + QStringLiteral(".part");
    // About 20 MB a second: 11 s reach the size, with room for another ffmpeg's noise.
    for (int seconds = 11; seconds <= 80; seconds *= 2) {
        std::printf("  making %s (%d s of 720p noise)\n", qPrintable(path), seconds);
        std::fflush(stdout);
        const int code = QProcess::execute(ffmpeg, {"-v",
                                                    "error",
                                                    "-y",
                                                    "-f",
                                                    "lavfi",
                                                    "-i",
                                                    "testsrc2=size=1280x720:rate=25",
                                                    "-vf",
                                                    "noise=alls=40:allf=t",
                                                    "-t",
                                                    QString::number(seconds),
                                                    "-c:v",
                                                    "libx264",
                                                    "-preset",
                                                    "ultrafast",
                                                    "-qp",
                                                    "20",
                                                    "-f",
                                                    "h264",
                                                    part});
        if (code != 0)
            return false;
        if (QFileInfo(part).size() >= kMinInputBytes)
            return QFile::rename(part, path);
    }
    return false;
}

MuxJob job_for(const QString& input, const QString& output) {
    MuxJob job;
    job.video = VideoState{input, nullptr, QString(), 0};
    job.output_file = output;
    return job;
}

// The queue runner with N workers over kJobs jobs; seconds of wall time.
double runner_seconds(int jobs_at_once, const QString& mp4box, const QString& input,
                      const QDir& out) {
    QueueManager queue;
    for (int i = 0; i < kJobs; ++i)
        queue.add_job(job_for(input, out.filePath(QStringLiteral("runner%1.mp4").arg(i))));
    QueueRunner runner(
        queue, [mp4box] { return mp4box; }, [jobs_at_once] { return jobs_at_once; });
    QElapsedTimer timer;
    timer.start();
    runner.start();
    runner.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const MuxJob& job : queue.get_all_jobs()) {
        if (job.status != JobStatus::COMPLETED)
            std::fprintf(stderr, "job ended %s: %s\n", qPrintable(job_status_name(job.status)),
                         qPrintable(job.error_message.value_or(QString())));
        QFile::remove(job.output_file);
    }
    return seconds;
}

// The same MP4Box command lines the engine builds, started one after another.
double bare_seconds(const QString& mp4box, const QString& input, const QDir& out) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kJobs; ++i) {
        const QString output = out.filePath(QStringLiteral("bare%1.mp4").arg(i));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(mp4box, build_mp4box_arguments(job_for(input, output), QString(), {}));
        process.waitForFinished(-1);
        (void)process.readAll();
        QFile::remove(output);
    }
    return timer.nsecsElapsed() / 1e9;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mp4box = find_mp4box();
    if (mp4box.isEmpty()) {
        std::printf("bench jobs_at_once_2: skipped, MP4Box is not on the PATH\n");
        return 0;
    }
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_cache");
    QDir().mkpath(cache);
    const QString input = cache + QStringLiteral("/jobs_at_once_input.h264");
    if (!QFileInfo::exists(input) && !make_input(input)) {
        std::printf("bench jobs_at_once_2: skipped, the input could not be made (ffmpeg missing "
                    "or failed; ./dev bench installs it)\n");
        return 0;
    }
    // The log of this run (RUNTIME_DIR follows the working directory) stays out of the tree.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const QDir out(work.path());
    std::printf("  input %.0f MB, %d jobs, MP4Box %s\n", QFileInfo(input).size() / 1e6, kJobs,
                qPrintable(mp4box));

    std::vector<double> two, one, bare;
    for (int round = 0; round < kRounds; ++round) {
        two.push_back(runner_seconds(2, mp4box, input, out));
        one.push_back(runner_seconds(1, mp4box, input, out));
        bare.push_back(bare_seconds(mp4box, input, out));
        std::printf("  round %d: N=2 %.2f s, N=1 %.2f s, bare %.2f s\n", round + 1, two.back(),
                    one.back(), bare.back());
        std::fflush(stdout);
    }
    bench::report("jobs_at_once_2", bench::median(two) / bench::median(one), 0.6);
    bench::report("jobs_at_once_1_overhead", bench::median(one) / bench::median(bare), 1.05);
    return 0;
}
