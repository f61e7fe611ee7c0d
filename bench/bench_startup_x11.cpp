// Start-up as a user sees it: from the exec of the real quillane executable to its first mapped
// top-level window on a real X server (an Xvfb this program starts), and its resident memory one
// second later; interleaved with a QMainWindow of the same size showing one line of text (a
// window without text never loads the fonts), for an empty queue, 1,000 and 10,000 stored jobs.
// The stored queue is read once the window has painted, so the jobs must not slow the window.

#include "bench_stored_jobs.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int ROUNDS = 21;
constexpr int MAP_TIMEOUT_MS = 30000;

// An Xvfb of our own, and a connection to it that is told of every window mapped on its root.
class XServer {
public:
    XServer() {
        _xvfb.setProgram(QStringLiteral("Xvfb"));
        // -displayfd: the server picks a free display and writes its number to our stdout pipe.
        _xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        _xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        _xvfb.start();
        QByteArray number;
        while (!number.contains('\n') && _xvfb.waitForReadyRead(10000))
            number += _xvfb.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            fail("Xvfb did not start (is it installed? ./dev setup installs it)");
        display = ":" + number.trimmed().toStdString();

        _connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(_connection))
            fail("cannot connect to the Xvfb");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(_connection);
    }

    ~XServer() {
        xcb_disconnect(_connection);
        _xvfb.terminate();
        _xvfb.waitForFinished(5000);
    }

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(_connection))
            std::free(event);
    }

    // Waits for the next top-level window (a child of the root, not a popup) to be mapped.
    bool wait_for_map(int timeout_ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout_ms) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(_connection)) {
                const bool mapped =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(_connection), POLLIN, 0};
            ::poll(&fd, 1, int(timeout_ms - timer.elapsed()));
        }
        return false;
    }

    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "bench_startup_x11: %s\n", why);
        std::exit(1);
    }

    std::string display;
    // The programs' XDG_RUNTIME_DIR (Qt warns on every start without one).
    QTemporaryDir runtime_dir;

private:
    QProcess _xvfb;
    xcb_connection_t* _connection = nullptr;
};

struct Sample {
    double ms;
    double rss_kib;
};

long resident_kib(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The environment of this program, on the given display, without the offscreen platform or the
// start-up probe (either would change what is measured).
std::vector<std::string> child_environment(const std::string& display,
                                           const std::string& runtime_dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            entry.rfind("QUILLANE_STARTUP_PROBE=", 0) == 0 || entry.rfind("XAUTHORITY=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
    return env;
}

// Execs program (with `argument` unless empty) in working_dir (its runtime folder is
// working_dir/runtime), times it to its first mapped window, reads its resident memory one second
// later and ends it.
Sample run(XServer& x, const QString& program, const QString& working_dir,
           const QString& argument) {
    const std::string path = program.toStdString();
    std::string arg = argument.toStdString();
    const std::string dir = working_dir.toStdString();
    std::vector<std::string> env_strings =
        child_environment(x.display, x.runtime_dir.path().toStdString());
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), arg.empty() ? nullptr : arg.data(), nullptr};

    x.drain();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        ::execve(argv[0], argv, envp.data());
        _exit(127);
    }
    if (pid < 0)
        XServer::fail("fork failed");
    const bool mapped = x.wait_for_map(MAP_TIMEOUT_MS);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (mapped)
        QThread::msleep(1000);
    const long rss = resident_kib(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!mapped) {
        std::fprintf(stderr, "%s mapped no window within %d ms\n", path.c_str(), MAP_TIMEOUT_MS);
        std::exit(1);
    }
    return {ms, double(rss)};
}

struct Case {
    const char* label;
    QString program;
    QString dir;
    QString argument = {};
    std::vector<double> ms = {}, rss = {};
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("  bench_startup_x11: Xvfb is not installed (./dev setup installs it); "
                    "skipped\n");
        return 0;
    }
    XServer x;
    QTemporaryDir base_dir, empty_dir, jobs_1000_dir, jobs_10000_dir;
    for (const auto& [dir, count] : {std::pair{&jobs_1000_dir, 1000}, {&jobs_10000_dir, 10000}}) {
        QDir(dir->path()).mkpath(QStringLiteral("runtime"));
        bench::fill_queue_db(dir->filePath(QStringLiteral("runtime/queue.db")), count);
    }
    const QString quillane = QStringLiteral(QUILLANE_EXE);
    std::vector<Case> cases = {
        {"QMainWindow with one line of text", QStringLiteral(STARTUP_BASELINE_EXE), base_dir.path(),
         QStringLiteral("--text")},
        {"quillane, empty queue", quillane, empty_dir.path()},
        {"quillane, 1,000 jobs", quillane, jobs_1000_dir.path()},
        {"quillane, 10,000 jobs", quillane, jobs_10000_dir.path()},
        // Not a goal's baseline: the window without text, to show what any text costs.
        {"bare QMainWindow", QStringLiteral(STARTUP_BASELINE_EXE), base_dir.path()},
    };
    // Another build may be given, to compare it with this one under the same conditions.
    if (argc > 1)
        cases.push_back(
            {"given build, empty queue", QString::fromLocal8Bit(argv[1]), empty_dir.path()});

    // One untimed start each: fills the page cache and writes the settings files.
    for (Case& c : cases)
        run(x, c.program, c.dir, c.argument);
    // Interleaved, each round starting with another case, so that all see the same load.
    for (int round = 0; round < ROUNDS; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Case& c = cases[(i + size_t(round)) % cases.size()];
            const Sample s = run(x, c.program, c.dir, c.argument);
            c.ms.push_back(s.ms);
            c.rss.push_back(s.rss_kib);
        }
    }
    for (const Case& c : cases)
        std::printf("  %s: %.1f ms to the mapped window, %.0f KiB resident (median of %d)\n",
                    c.label, bench::median(c.ms), bench::median(c.rss), ROUNDS);
    const double base_ms = bench::median(cases[0].ms);
    bench::report("startup_x11_empty", bench::median(cases[1].ms) / base_ms, 1.15);
    bench::report("startup_x11_1000_jobs", bench::median(cases[2].ms) / base_ms, 1.15);
    bench::report("startup_x11_10000_jobs", bench::median(cases[3].ms) / base_ms, 1.15);
    bench::report("memory_x11", bench::median(cases[1].rss) / bench::median(cases[0].rss), 1.15);
    std::printf("  bare QMainWindow / one line of text: %.2f time, %.2f memory\n",
                bench::median(cases[4].ms) / base_ms,
                bench::median(cases[4].rss) / bench::median(cases[0].rss));
    if (cases.size() > 5)
        std::printf("  given build / this build, empty queue: %.2f time, %.2f memory\n",
                    bench::median(cases[5].ms) / bench::median(cases[1].ms),
                    bench::median(cases[5].rss) / bench::median(cases[1].rss));
    return 0;
}
