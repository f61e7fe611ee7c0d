// Start-up of the real quillane executable, from main() to the shown window, with an empty queue
// and with 1,000 stored jobs, and its resident memory once shown; each against a minimal Qt
// Widgets program that shows a QMainWindow with one line of text (a window that lays out no
// text never pays for the fonts). Both report through the start-up probe.

#include "bench_stored_jobs.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct Probe {
    double ms;
    double rss_kib;
};

// Runs program in working_dir (its runtime directory is working_dir/runtime) and reads its probe.
Probe run(const QString& program, const QString& working_dir, const QStringList& arguments = {}) {
    QProcess process;
    process.setWorkingDirectory(working_dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUILLANE_STARTUP_PROBE"), QStringLiteral("1"));
    // A runtime folder of the probe's own: under the user's, a start would hand over to a
    // Quillane open on the desktop and print no probe.
    const QString runtime_dir = QDir(working_dir).filePath(QStringLiteral("xdg-runtime"));
    QDir().mkpath(runtime_dir);
    QFile::setPermissions(runtime_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(60000);
    static const QRegularExpression probe(
        QStringLiteral(R"(startup_probe ms=([0-9.]+) rss_kib=([0-9]+))"));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch match = probe.match(out);
    if (!match.hasMatch()) {
        std::fprintf(stderr, "%s gave no start-up probe:\n%s%s\n", qPrintable(program),
                     qPrintable(out), process.readAllStandardError().constData());
        std::exit(1);
    }
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString quillane = QStringLiteral(QUILLANE_EXE);
    const QString baseline = QStringLiteral(STARTUP_BASELINE_EXE);
    QTemporaryDir empty_dir, jobs_dir, baseline_dir;
    QDir(jobs_dir.path()).mkpath(QStringLiteral("runtime"));
    bench::fill_queue_db(jobs_dir.filePath(QStringLiteral("runtime/queue.db")), 1000);

    // One untimed start each: fills the page cache and creates the settings files.
    run(quillane, empty_dir.path());
    run(quillane, jobs_dir.path());
    run(baseline, baseline_dir.path(), {QStringLiteral("--text")});

    constexpr int rounds = 7;
    std::vector<double> empty_ms, jobs_ms, base_ms, empty_rss, base_rss, bare_ms, bare_rss;
    for (int i = 0; i < rounds; ++i) {
        const Probe empty = run(quillane, empty_dir.path());
        const Probe jobs = run(quillane, jobs_dir.path());
        const Probe base = run(baseline, baseline_dir.path(), {QStringLiteral("--text")});
        // Not a goal's baseline: the window without text, to show what any text costs.
        const Probe bare = run(baseline, baseline_dir.path());
        bare_ms.push_back(bare.ms);
        bare_rss.push_back(bare.rss_kib);
        empty_ms.push_back(empty.ms);
        jobs_ms.push_back(jobs.ms);
        base_ms.push_back(base.ms);
        empty_rss.push_back(empty.rss_kib);
        base_rss.push_back(base.rss_kib);
    }
    const double base = bench::median(base_ms);
    std::printf("  quillane %.1f ms (1,000 jobs: %.1f ms), baseline %.1f ms; resident %.0f KiB, "
                "baseline %.0f KiB (median of %d)\n",
                bench::median(empty_ms), bench::median(jobs_ms), base, bench::median(empty_rss),
                bench::median(base_rss), rounds);
    std::printf("  bare QMainWindow / one line of text: %.2f time (%.1f ms), %.2f memory\n",
                bench::median(bare_ms) / base, bench::median(bare_ms),
                bench::median(bare_rss) / bench::median(base_rss));
    bench::report("startup_empty", bench::median(empty_ms) / base, 1.5);
    bench::report("startup_1000_jobs", bench::median(jobs_ms) / base, 1.5);
    bench::report("memory_after_start", bench::median(empty_rss) / bench::median(base_rss), 1.15);
}
