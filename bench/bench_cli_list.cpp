// Start-up of `quillane-cli list` on a queue of 10,000 stored jobs: the whole program, from exec
// to its last line, as a script calling it waits for it. Median of several runs.
#include "bench_stored_jobs.h"
#include "bench_timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main() {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    bench::fill_queue_db(home.filePath(QStringLiteral("runtime/queue.db")), 10000);
    constexpr int ROUNDS = 7;
    std::vector<qint64> times_ms;
    for (int round = 0; round < ROUNDS; ++round) {
        QProcess list;
        list.setWorkingDirectory(home.path());
        QElapsedTimer timer;
        timer.start();
        list.start(QStringLiteral(QUILLANE_CLI), {QStringLiteral("list")});
        if (!list.waitForFinished(60000) || list.exitCode() != 0) {
            std::printf("bench cli_list_10000_ms: quillane-cli list failed: %s\n",
                        list.readAllStandardError().constData());
            return 1;
        }
        times_ms.push_back(timer.elapsed());
        const qsizetype lines = list.readAllStandardOutput().count('\n');
        if (lines != 10000) {
            std::printf("bench cli_list_10000_ms: listed %lld jobs, not 10000\n",
                        static_cast<long long>(lines));
            return 1;
        }
    }
    bench::report("cli_list_10000_ms", bench::median(times_ms), 150);
    return 0;
}
