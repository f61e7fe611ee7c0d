// Start-up of `quillane-cli list` on a queue of 10,000 stored jobs: the whole program, from exec
// to its last line, as a script calling it waits for it. Median of several runs: first with no
// other program, then with a window that owns the queue and answers for it.
#include "bench_stored_jobs.h"
#include "bench_timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {
// The median time of `list` in `home`, or -1 (said) when it fails.
qint64 time_list(const QString& home, const char* name) {
    constexpr int ROUNDS = 7;
    std::vector<qint64> times_ms;
    for (int round = 0; round < ROUNDS; ++round) {
        QProcess list;
        list.setWorkingDirectory(home);
        QElapsedTimer timer;
        timer.start();
        list.start(QStringLiteral(QUILLANE_CLI), {QStringLiteral("list")});
        if (!list.waitForFinished(60000) || list.exitCode() != 0) {
            std::printf("bench %s: quillane-cli list failed: %s\n", name,
                        list.readAllStandardError().constData());
            return -1;
        }
        times_ms.push_back(timer.elapsed());
        const qsizetype lines = list.readAllStandardOutput().count('\n');
        if (lines != 10000) {
            std::printf("bench %s: listed %lld jobs, not 10000\n", name,
                        static_cast<long long>(lines));
            return -1;
        }
    }
    return bench::median(times_ms);
}
} // namespace

int main() {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    bench::fill_queue_db(home.filePath(QStringLiteral("runtime/queue.db")), 10000);
    const qint64 alone = time_list(home.path(), "cli_list_10000_ms");
    if (alone < 0)
        return 1;
    bench::report("cli_list_10000_ms", alone, 150);

    // A window on the same queue: a long queue is read ahead after its first paint, and from
    // then on the window owns it and answers list itself.
    QProcess window;
    window.setWorkingDirectory(home.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(QUILLANE_EXE), {});
    const QString lock = home.filePath(QStringLiteral("runtime/queue.db.lock"));
    for (int waited = 0; waited < 30000 && !QFile::exists(lock); waited += 50)
        QThread::msleep(50);
    if (!QFile::exists(lock)) {
        std::printf("bench cli_list_10000_window_ms: the window did not take the queue\n");
        window.kill();
        window.waitForFinished();
        return 1;
    }
    const qint64 served = time_list(home.path(), "cli_list_10000_window_ms");
    window.kill();
    window.waitForFinished();
    if (served < 0)
        return 1;
    bench::report("cli_list_10000_window_ms", served, 150);
    return 0;
}
