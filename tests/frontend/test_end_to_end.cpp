// The whole road through the real main window, with the MP4Box stand-in recording what it is
// asked to do, and the queue read back from queue.db by a new window.
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/queue/queue_manager.h"
#include "core/queue/queue_storage.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "support/fake_scenario.h"
#include "support/page_test_setup.h"
#include "support/test_files.h"
#include "support/user_road.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;

namespace {
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

private slots:
    void initTestCase() {
        prepare_page_test();
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
    }

    void video_to_finished_job() {
        const QString record = _tmp.filePath(QStringLiteral("arguments.txt"));
        use_fake_scenario(_tmp.path(), transcript_line(QStringLiteral("full_example.txt")) +
                                           "write_output=1\nrecord=" + QFile::encodeName(record) +
                                           "\n");
        const QString output_path = _tmp.filePath(QStringLiteral("movie.mp4"));
        QUuid job_id;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            road::UserRoad user(window);
            QVERIFY(user.has_pages());
            user.queue_video_with_srt(media("video.mp4"), media("subs.srt"), output_path);
            if (QTest::currentTestFailed())
                return;
            user.verify_pages_reset();
            if (QTest::currentTestFailed())
                return;
            user.run_queue(20000);
            if (QTest::currentTestFailed())
                return;
            job_id = user.job_id;
            QVERIFY(window.close());
        }

        const QString video = media("video.mp4");
        QStringList arguments = QString::fromUtf8(read_file(record)).split(QLatin1Char('\n'));
        if (arguments.value(arguments.size() - 1).isEmpty())
            arguments.removeLast();
        const qsizetype chap = arguments.indexOf(QStringLiteral("-chap"));
        QVERIFY2(chap > 0, qPrintable(arguments.join('\n')));
        const QString chapter_file = arguments.value(chap + 1);
        // The video's own tags (its title) go on through the Tags page in a tags file.
        const QString tags_file = arguments.value(arguments.indexOf(QStringLiteral("-itags")) + 1);
        const QString srt = media("subs.srt");
        QStringList expected;
        expected << "-add" << video + "#video:lang=:name=" + road::VIDEO_TITLE;
        // The audio pages take the tracks' delay from the file's report.
        expected << "-add" << video + "#2:lang=eng:name=Stereo:delay=-21:tkhd=3:group=1";
        expected << "-add" << video + "#3:lang=jpn:name=Commentary:delay=-21:tkhd=0:group=1";
        expected << "-add" << video + "#4:lang=fra:name=:tkhd=3:group=2";
        expected << "-add"
                 << srt + ":fmt=srt:lang=deu:name=" + road::SRT_TITLE +
                        ":tkhd=0:group=2:txtflags=0xC0000000";
        expected << "-chap" << chapter_file << "-itags" << tags_file << "-hdr"
                 << "none"
                 << "-proglf"
                 << "-new" << output_path;
        QCOMPARE(arguments, expected);
        const QString chapters = QString::fromUtf8(read_file(record + QStringLiteral(".chap")));
        QVERIFY2(chapters.contains(QStringLiteral("CHAPTER01NAME=Opening Scene")),
                 qPrintable(chapters));
        QVERIFY(!QFile::exists(chapter_file));
        QVERIFY(!QFile::exists(tags_file));

        // A new window lists the job from queue.db, as a fresh queue reads it back (from a
        // copy: the file itself belongs to the application's queue while it is open).
        const QString copy = QDir(CONFIG_DIR()).filePath(QStringLiteral("queue-copy.db"));
        QVERIFY(QFile::copy(QDir(CONFIG_DIR()).filePath(QStringLiteral("queue.db")), copy));
        QueueManager stored;
        stored.enable_persistence(std::make_unique<QueueStorage>(copy));
        const std::optional<MuxJob> kept = stored.get_job(job_id);
        QVERIFY(kept);
        MuxJob ran = *QueueManager::instance().get_job(job_id);
        ran.progress = 0.0; // never stored
        QCOMPARE(kept->to_text(), ran.to_text());
        QCOMPARE(kept->audio_tracks.size(), size_t(2));
        QCOMPARE(kept->subtitle_tracks.size(), size_t(2));
        MainWindow restarted;
        auto* output = qobject_cast<OutputTab*>(restarted.tabs.at(Tabs::Output));
        QVERIFY(output);
        QCOMPARE(output->queue_model->rowCount(), 1);
        const QModelIndex status = output->queue_model->index(0, JobTableModel::STATUS);
        QCOMPARE(status.data(Qt::UserRole).toUuid(), job_id);
        QCOMPARE(status.data().toString(), QStringLiteral("COMPLETED"));
        QCOMPARE(output->queue_model->index(0, JobTableModel::OUTPUT_FILE).data().toString(),
                 QStringLiteral("movie.mp4"));
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_end_to_end.moc"
