// A season of 100 episodes with three sidecars each (400 files): the batch dialog from the drop
// to its last ready row, against MediaInfo reading the same 400 files in one loop; the longest
// time the interface thread did not get to its events while the dialog filled; and adding the
// 100 jobs to a stored queue against the bare store writing their rows in one transaction.

#include "bench_timing.h"
#include "core/batch/folder_sidecars.h"
#include "core/media/media_info.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "frontend_desktop/widgets/batch_dialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

using namespace quillane;

namespace {
constexpr int EPISODES = 100;

void copy_or_abort(const char* source, const QString& target) {
    if (!QFile::copy(QStringLiteral(QUILLANE_BENCH_MEDIA "/") + QLatin1String(source), target))
        std::abort();
}

// The longest gap between two ticks of a 5 ms timer on the interface thread, in ms.
class StallWatch {
public:
    StallWatch() {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout,
                         [this] { _longest = std::max(_longest, _since_tick.restart()); });
        _since_tick.start();
        _timer.start();
    }
    qint64 longest_ms() const { return _longest; }

private:
    QTimer _timer;
    QElapsedTimer _since_tick;
    qint64 _longest = 0;
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says at every shown dialog that it cannot size it as a desktop would.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    ensure_utf8_ctype();

    QTemporaryDir dir;
    const QString season = dir.filePath(QStringLiteral("season"));
    QDir().mkpath(season);
    QStringList files;
    for (int k = 1; k <= EPISODES; ++k) {
        const QString stem =
            QDir(season).filePath(QStringLiteral("Show.S01E%1").arg(k, 3, 10, QLatin1Char('0')));
        const std::pair<const char*, QString> episode[] = {
            {"video.avi", stem + QStringLiteral(".avi")},
            {"audio.aac", stem + QStringLiteral(".DELAY 250ms.aac")},
            {"subs.srt", stem + QStringLiteral(".eng.srt")},
            {"subs.srt", stem + QStringLiteral(".forced.eng.srt")}};
        for (const auto& [source, target] : episode) {
            copy_or_abort(source, target);
            files << target;
        }
    }

    qint64 longest_stall = 0;
    std::vector<MuxJob> jobs;
    auto batch = [&] {
        StallWatch stalls;
        BatchDialog dialog({season});
        dialog.show();
        QEventLoop loop;
        QObject::connect(&dialog, &BatchDialog::reading_finished, &loop, &QEventLoop::quit);
        if (dialog.is_reading())
            loop.exec();
        jobs = dialog.ticked_jobs();
        if (jobs.size() != EPISODES)
            std::abort();
        longest_stall = std::max(longest_stall, stalls.longest_ms());
    };
    auto bare_inspection = [&] {
        int tracks = 0;
        for (const QString& file : std::as_const(files))
            tracks += int(get_media_info(file).report.general_tracks.size());
        if (tracks != 4 * EPISODES)
            std::abort();
    };
    batch(); // warms the file cache and MediaInfo for both
    bench::report("batch_100_episodes", bench::median_ratio(5, batch, bare_inspection), 1.3);
    bench::report("batch_100_episodes_longest_stall_ms", double(longest_stall), 50.0);

    int round = 0;
    auto add_to_queue = [&] {
        QueueManager queue;
        queue.enable_persistence(std::make_unique<QueueStorage>(
            dir.filePath(QStringLiteral("ours-%1.db").arg(round++))));
        queue.add_jobs(jobs);
    };
    auto bare_store = [&] {
        QueueStorage store(dir.filePath(QStringLiteral("bare-%1.db").arg(round++)));
        std::vector<std::pair<const MuxJob*, int>> rows;
        for (size_t k = 0; k < jobs.size(); ++k)
            rows.emplace_back(&jobs[k], int(k));
        store.save_jobs(rows);
    };
    bench::report("batch_add_100_jobs", bench::median_ratio(9, add_to_queue, bare_store), 1.2);
    return 0;
}
