// The batch road: one job per video of a folder, equal to what the pages build from the same
// files, and the dialog's rows, choices and bad input.
#include "core/batch/folder_sidecars.h"
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/batch_dialog.h"
#include "frontend_desktop/widgets/batch_subtitle_flags.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "support/media_folder.h"
#include "support/modal_answers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace quillane;

namespace {
QString media(const QString& name) {
    return QStringLiteral(QUILLANE_TEST_DATA "/media/") + name;
}

// Every field of a job the user put together, as stored, tags included.
QString job_text(const MuxJob& job) {
    // The video is read without a check, so a job passed in must have one. The job id is left out,
    // as two jobs built from the same files are still separate queue entries.
    QStringList parts{QString::fromStdString(job.video->to_dict().dump())};
    for (const AudioState& track : job.audio_tracks)
        parts << QString::fromStdString(track.to_dict().dump());
    for (const SubtitleState& track : job.subtitle_tracks)
        parts << QString::fromStdString(track.to_dict().dump());
    // A missing part gets a line of its own, so a job without chapters differs visibly from one
    // that has them and the later lines keep their place.
    parts << (job.chapters ? QString::fromStdString(job.chapters->to_dict().dump())
                           : QStringLiteral("no chapters"));
    parts << (job.tags ? QString::fromStdString(job.tags->to_dict().dump())
                       : QStringLiteral("no tags"));
    parts << job.output_file;
    return parts.join(QLatin1Char('\n'));
}

// Opens the dialog on these paths and waits until every row is read.
std::unique_ptr<BatchDialog> read_batch(const QStringList& paths) {
    auto dialog = std::make_unique<BatchDialog>(paths);
    QSignalSpy finished(dialog.get(), &BatchDialog::reading_finished);
    // The spy is connected after the constructor has run. If reading had already ended, the signal
    // would have been missed and the wait would last its full 20 seconds, so the state is asked
    // first.
    if (dialog->is_reading())
        finished.wait(20000);
    return dialog;
}

// A cell without an item gives an empty string and is not skipped, so an index into the list is
// always the row number.
QStringList column(const BatchDialog& dialog, int column) {
    QStringList texts;
    for (int row = 0; row < dialog.table()->rowCount(); ++row) {
        const QTableWidgetItem* item = dialog.table()->item(row, column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// Each pair is the name in the folder and the media file behind it. For "Show.S01E01" and
// "video.mp4" the first is "Show.S01E01.mp4". The other names carry what the batch has to read
// from them: English, forced German and a delay of 250 ms.
QList<std::pair<QString, QString>> episode(const QString& name, const QString& video) {
    return {{name + QLatin1Char('.') + QFileInfo(video).suffix(), video},
            {name + QStringLiteral(".eng.srt"), QStringLiteral("subs.srt")},
            {name + QStringLiteral(".forced.ger.srt"), QStringLiteral("subs.srt")},
            {name + QStringLiteral(".DELAY 250ms.aac"), QStringLiteral("audio.aac")}};
}
} // namespace

class TestBatch : public QObject {
    Q_OBJECT

    QueueManager& queue() { return QueueManager::instance(); }

    // The queue is one instance for the whole process, and jobs left by an earlier test would
    // upset the comparison of its entire content.
    void clear_queue() {
        for (const MuxJob& job : queue().get_all_jobs())
            queue().remove_job(job.job_id);
    }

    // Either sign is enough: a disabled window, or a page still inspecting. findChildren()
    // searches recursively, so the track pages nested in the audio and subtitle tabs are covered
    // as well.
    static bool pages_busy(MainWindow& window) {
        if (!window.isEnabled())
            return true;
        const QList<BaseTab*> pages = window.findChildren<BaseTab*>();
        return std::any_of(pages.begin(), pages.end(),
                           [](const BaseTab* page) { return page->is_inspecting(); });
    }

    // Drops a file on a page as the user would and waits until every page has applied it.
    static void drop(MainWindow& window, BaseTab* page, const QString& path) {
        // The wait runs the event loop, so a dialog opened by the drop can be answered meanwhile.
        // On a timeout the macro returns from this function only, and the caller carries on with
        // the failure recorded.
        page->_handle_dropped_file({path});
        QTRY_VERIFY_WITH_TIMEOUT(!pages_busy(window), 10000);
    }

    // The track page a further file goes to: the first while it is empty, else a new one ("+").
    static BaseTab* free_page(MultiTabbedTabWidget* tracks) {
        // Files are put in one after another, so an empty page can only be the last one. last()
        // needs at least one page in the widget.
        auto* last = qobject_cast<BaseTab*>(tracks->get_all_tab_widgets().last());
        if (last && last->input_entry->toPlainText().isEmpty())
            return last;
        return qobject_cast<BaseTab*>(tracks->add_new_tab(true));
    }

    // The pages' road for one video and its files, in the batch's order; the job added.
    MuxJob job_through_the_pages(MainWindow& window, const VideoSidecars& match) {
        auto* video = qobject_cast<VideoTab*>(window.tabs.at(Tabs::Video));
        auto* audio = qobject_cast<MultiAudioTab*>(window.tabs.at(Tabs::Audio));
        auto* subtitles = qobject_cast<MultiSubtitleTab*>(window.tabs.at(Tabs::Subtitles));
        auto* chapters = qobject_cast<ChapterTab*>(window.tabs.at(Tabs::Chapters));
        auto* output = qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output));
        // The answer is queued for each video, and whether it was used is not checked, so a video
        // that opens no import dialog passes through here too.
        ModalAnswers answers;
        // An MP4's import, every row ticked as it opens.
        answers.then([](QWidget* dialog) {
            auto* import = qobject_cast<TrackImportDialog*>(dialog);
            QVERIFY(import);
            import->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The video goes first because its import fills track pages. The sidecars then land behind
        // the imported tracks, which is the order the batch job is compared with.
        drop(window, video, match.video);
        for (const Sidecar& sidecar : match.sidecars) {
            switch (sidecar.kind) {
            case SidecarKind::Audio:
                drop(window, free_page(audio->multi_track), sidecar.path);
                break;
            case SidecarKind::Subtitle:
                drop(window, free_page(subtitles->multi_track), sidecar.path);
                break;
            case SidecarKind::Chapters:
                drop(window, chapters, sidecar.path);
                break;
            // Such a file is dropped on no page, so besides the warning its track would be absent
            // from the page's job.
            case SidecarKind::AudioOrSubtitle:
                qWarning("no such sidecar in this season: %s", qPrintable(sidecar.path));
                break;
            }
        }
        const size_t before = queue().get_all_jobs().size();
        QTest::mouseClick(output->add_button, Qt::LeftButton);
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        // On failure QCOMPARE executes a plain return, which does not compile in a function that
        // returns a MuxJob. The lambda gives it a void function to leave; this function goes on to
        // the next line either way.
        [&] { QCOMPARE(jobs.size(), before + 1); }();
        return jobs.back();
    }

private slots:
    void initTestCase() {
        ensure_utf8_ctype();
        // Stays in place for the whole class. An unexpected report is printed and does not by
        // itself fail a test.
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            // The offscreen platform cannot size or raise a window as a desktop would.
            if (!report.startsWith(QLatin1String("This plugin does not support")))
                fprintf(stderr, "unexpected error report: %s: %s\n", qPrintable(title),
                        qPrintable(report));
        });
        // Checked before the setters below touch the configuration. When initTestCase fails, Qt
        // Test runs none of the test functions, so a configuration folder outside the working
        // directory ends the run here.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
        // One window is used for five episodes in a row, so its pages have to be empty again after
        // each Add, or the next episode would meet the files of the one before.
        Conf().set_output_add_and_clear(true);
        Conf().set_output_start_on_add(false);
    }
    // Qt Test calls this before each test function and before each data row, so each begins with
    // an empty queue.
    void init() { clear_queue(); }

    // Five episodes of every video kind the test media have, each with subtitles, a forced
    // track, delayed audio and for some chapters: each batch job equals, field by field, the job
    // the pages make from the same files dropped one by one.
    void batch_jobs_equal_the_pages_jobs() {
        QList<std::pair<QString, QString>> files;
        // On top of the common four files, E02 has chapters, E03 an English subtitle marked sdh,
        // and E04 two subtitles below Subs: one named after the video, one in a folder named after
        // it.
        files << episode(QStringLiteral("Show.S01E01"), QStringLiteral("video.mp4"))
              << episode(QStringLiteral("Show.S01E02"), QStringLiteral("video.avi"))
              << episode(QStringLiteral("Show.S01E03"), QStringLiteral("video.h264"))
              << episode(QStringLiteral("Show.S01E04"), QStringLiteral("video.mp4"))
              << episode(QStringLiteral("Show.S01E10"), QStringLiteral("video.avi"))
              << std::pair{QStringLiteral("Show.S01E02.txt"), QStringLiteral("chapters.txt")}
              << std::pair{QStringLiteral("Subs/Show.S01E04.fre.srt"), QStringLiteral("subs.srt")}
              << std::pair{QStringLiteral("Subs/Show.S01E04/2_Español.srt"),
                           QStringLiteral("subs.srt")}
              << std::pair{QStringLiteral("Show.S01E03.en.sdh.srt"), QStringLiteral("subs.srt")};
        MediaFolder season(files);

        const std::unique_ptr<BatchDialog> dialog = read_batch({season.folder()});
        // read_batch() also returns after a timeout, so this tells a slow reading from a wrong
        // result.
        QVERIFY(!dialog->is_reading());
        const std::vector<MuxJob> batch_jobs = dialog->ticked_jobs();
        QCOMPARE(batch_jobs.size(), size_t(5));
        QCOMPARE(column(*dialog, BatchDialog::VIDEO),
                 (QStringList{"Show.S01E01.mp4", "Show.S01E02.avi", "Show.S01E03.h264",
                              "Show.S01E04.mp4", "Show.S01E10.avi"}));
        // Each episode's tags in brief; an MP4's own title comes first.
        QCOMPARE(column(*dialog, BatchDialog::TAGS),
                 (QStringList{QString::fromUtf8("S01E01 · Test Video"), "S01E02", "S01E03",
                              QString::fromUtf8("S01E04 · Test Video"), "S01E10"}));

        // The same folder is matched again to learn which files belong to which video. Pairing by
        // index below needs both lists in the same order and each row ticked, which the size of 5
        // and the video column have established.
        const BatchMatch match = match_dropped_paths({season.folder()});
        MainWindow window;
        window.show();
        for (size_t k = 0; k < batch_jobs.size(); ++k) {
            const MuxJob page_job = job_through_the_pages(window, match.videos[qsizetype(k)]);
            QCOMPARE(job_text(batch_jobs[k]), job_text(page_job));
        }
        // What the season exercises: imported tracks, a sidecar's delay, Forced, chapters.
        const MuxJob& first = batch_jobs.front();
        // The MP4 brings its own audio, and the sidecar comes after it, so back() is the .aac file
        // with the delay from its name.
        QVERIFY(first.audio_tracks.size() >= 2);
        QCOMPARE(first.audio_tracks.back().delay_ms, 250);
        QVERIFY(first.subtitle_tracks.back().forced);
        // The file name says "ger", the bibliographic code for German; the job holds the ISO 639-3
        // code "deu".
        QCOMPARE(first.subtitle_tracks.back().language->part3_text(), QStringLiteral("deu"));
        QVERIFY(batch_jobs[1].chapters && batch_jobs[1].chapters->has_chapters());
        // ".en.sdh.srt" sorts ahead of ".eng.srt", because the dot comes before the g, so the
        // marked track is the first of E03.
        const SubtitleState& hearing_impaired = batch_jobs[2].subtitle_tracks.front();
        QVERIFY(hearing_impaired.input_file.endsWith(QLatin1String(".en.sdh.srt")));
        QVERIFY(hearing_impaired.hearing_impaired);
        QVERIFY(column(*dialog, BatchDialog::SUBTITLES)
                    .at(2)
                    .startsWith(QLatin1String("English (Hearing impaired); ")));
        // The language comes from the name "2_Español" alone. The episode is known only from the
        // folder around it.
        QCOMPARE(batch_jobs[3].subtitle_tracks.back().language->part3_text(),
                 QStringLiteral("spa"));
    }

    // A refused row names its reason and cannot be ticked; two videos that would write one
    // output keep it for the first; existing outputs are asked about once; Add hands over the
    // ticked rows in natural order.
    void rows_outputs_and_add() {
        // Movie.avi and Movie.h264 both lead to Movie_new.mp4. The output name of
        // Movie.Extended.avi is already taken by a file, which must not turn up as a video row of
        // its own.
        MediaFolder season({{"Movie.avi", "video.avi"},
                            {"Movie.h264", "video.h264"},
                            {"Movie.Extended.avi", "video.avi"},
                            {"Movie.Extended.eng.srt", "subs.srt"},
                            {"Movie.Extended_new.mp4", "=an earlier output"},
                            {"Movie.Broken.avi", "=no video at all"}});
        std::unique_ptr<BatchDialog> dialog = read_batch({season.folder()});
        // The order ignores case: avi, Broken, Extended, h264. By plain character codes the
        // capital letters would come first.
        QCOMPARE(
            column(*dialog, BatchDialog::VIDEO),
            (QStringList{"Movie.avi", "Movie.Broken.avi", "Movie.Extended.avi", "Movie.h264"}));
        QCOMPARE(
            column(*dialog, BatchDialog::STATE),
            (QStringList{"Ready",
                         "Error: No video track found in file: " + season.path("Movie.Broken.avi"),
                         "Ready, output exists", "Same output as Movie.avi"}));
        QCOMPARE(column(*dialog, BatchDialog::SUBTITLES).at(2), QStringLiteral("English"));
        // Rows 0 and 2 count. An existing output does not untick a row; the broken file and the
        // second user of a name are left out.
        QCOMPARE(dialog->add_button()->text(), QStringLiteral("Add 2 Jobs"));
        QCOMPARE(dialog->table()->item(1, BatchDialog::TICK)->flags(), Qt::NoItemFlags);

        // One folder for all: the earlier output is not there; one name is still shared.
        QTemporaryDir out;
        dialog->set_output_folder(out.path());
        QCOMPARE(column(*dialog, BatchDialog::STATE),
                 (QStringList{"Ready", column(*dialog, BatchDialog::STATE).at(1), "Ready",
                              "Same output as Movie.avi"}));
        QCOMPARE(column(*dialog, BatchDialog::OUTPUT).at(2),
                 QStringLiteral("Movie.Extended_new.mp4"));
        // Movie.h264 does not move up when the row ahead of it is unticked: the count falls from 2
        // to 1, and the first ticked job is then Movie.Extended.
        dialog->table()->item(0, BatchDialog::TICK)->setCheckState(Qt::Unchecked);
        QCOMPARE(dialog->add_button()->text(), QStringLiteral("Add 1 Job"));
        QCOMPARE(dialog->ticked_jobs().front().output_file,
                 QDir(out.path()).filePath("Movie.Extended_new.mp4"));
        // A null string takes the chosen folder back, so the output goes beside the video again
        // and meets the earlier file there.
        dialog->set_output_folder(QString());
        QCOMPARE(column(*dialog, BatchDialog::STATE).at(2), QStringLiteral("Ready, output exists"));

        // Ticked again so that one job remains once the question has removed the one whose output
        // exists.
        dialog->table()->item(0, BatchDialog::TICK)->setCheckState(Qt::Checked);
        QSignalSpy accepted(dialog.get(), &BatchDialog::jobs_accepted);
        ModalAnswers answers;
        QString question;
        answers.then([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            question = message->text();
            // The button is found by its text. Should the text change, nothing would be clicked
            // and the box would stay unanswered.
            for (QAbstractButton* button : message->buttons())
                if (button->text() == QLatin1String("Leave Those Out"))
                    button->click();
        });
        dialog->add_button()->click();
        QTRY_COMPARE(accepted.count(), 1);
        QVERIFY(question.startsWith(QLatin1String("1 of the output files already exist")));
        // The spy stores arguments as variants: the first front() is the first emission, the
        // second its first argument, which is turned back into the job list.
        const auto jobs = accepted.front().front().value<std::vector<MuxJob>>();
        QCOMPARE(jobs.size(), size_t(1));
        QCOMPARE(jobs.front().output_file, season.path("Movie_new.mp4"));
        QCOMPARE(answers.unexpected(), 0);
    }

    // The selected row shows its subtitle tracks with a "Hearing impaired" box each, ticked as
    // the names say; a box the user changes changes the job.
    void hearing_impaired_boxes_of_the_selected_row() {
        MediaFolder season({{"Movie.avi", "video.avi"},
                            {"Movie.en.srt", "subs.srt"},
                            {"Movie.Spanish.sdh.srt", "subs.srt"},
                            {"Other.avi", "video.avi"}});
        std::unique_ptr<BatchDialog> dialog = read_batch({season.folder()});
        BatchSubtitleFlags* flags = dialog->subtitle_flags();
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false
        // throughout, as this dialog is never shown.
        QVERIFY(flags->isHidden());
        dialog->table()->selectRow(0);
        QVERIFY(!flags->isHidden());
        const QList<QCheckBox*> boxes = flags->hearing_impaired_boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0]->accessibleName(), QStringLiteral("Hearing impaired: Movie.en.srt"));
        QVERIFY(!boxes[0]->isChecked());
        // The sdh in the second name ticks the box from the start, and the language is recognised
        // from the full word "Spanish" as well as from a code.
        QVERIFY(boxes[1]->isChecked());
        // The click must reach two places: the text in the table and the job that is handed over.
        boxes[0]->click();
        QCOMPARE(column(*dialog, BatchDialog::SUBTITLES).at(0),
                 QStringLiteral("English (Hearing impaired); Spanish (Hearing impaired)"));
        QVERIFY(dialog->ticked_jobs().front().subtitle_tracks.front().hearing_impaired);
        // A row without subtitles shows none.
        dialog->table()->selectRow(1);
        QVERIFY(flags->isHidden());
    }

    // An output folder where a job's sidecar lies under the output's name: that row cannot be
    // ticked while the folder is chosen.
    void output_folder_holding_a_sidecar() {
        // The file under Subs joins Movie.avi as a sidecar and gets no row of its own. It bears
        // the very name of the job's output, so choosing Subs as the folder would make one file
        // both input and output.
        MediaFolder season({{"Movie.avi", "video.avi"}, {"Subs/Movie_new.mp4", "video.mp4"}});
        std::unique_ptr<BatchDialog> dialog = read_batch({season.folder()});
        QCOMPARE(column(*dialog, BatchDialog::STATE), QStringList{"Ready"});
        dialog->set_output_folder(season.path("Subs"));
        QCOMPARE(column(*dialog, BatchDialog::STATE),
                 QStringList{"Error: Movie_new.mp4 is the output file of this job and cannot be "
                             "one of its inputs."});
        QVERIFY(dialog->ticked_jobs().empty());
        QVERIFY(!dialog->add_button()->isEnabled());
        // Going back to the default folder must bring back the tick as well as the state, so the
        // job count is 1 again.
        dialog->set_output_folder(QString());
        QCOMPARE(column(*dialog, BatchDialog::STATE), QStringList{"Ready"});
        QCOMPARE(dialog->ticked_jobs().size(), size_t(1));
    }

    // Nothing that cannot be read stops the dialog or half adds a row.
    void bad_input_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("folder without videos") << "no videos";
        QTest::newRow("folder gone before the scan") << "gone";
        QTest::newRow("name that is not UTF-8") << "bad name";
        QTest::newRow("many files, cancelled") << "cancel";
        QTest::newRow("cancelled while listing") << "cancel at once";
    }
    void bad_input() {
        QFETCH(QString, case_name);
        // This lone subtitle is in the folder for each row of the data. Where no video is found,
        // it must be listed as unmatched.
        MediaFolder season(MediaFolder::Files{{"notes.srt", "subs.srt"}});
        QStringList paths{season.folder()};
        if (case_name == QLatin1String("gone")) {
            // The folder is made and removed again, and two files inside it are handed over. They
            // must appear as rows with an error and not vanish silently.
            paths = {season.path("gone")};
            QDir().mkpath(paths.front());
            QDir(paths.front()).removeRecursively();
            paths.front() += QStringLiteral("/E01.avi");
            paths << season.path("gone/E02.avi");
        } else if (case_name == QLatin1String("bad name")) {
            // The bytes ff and fe never occur in valid UTF-8. A QString cannot carry them to the
            // file system, so the name is built as bytes and the file created with fopen().
            const QByteArray name = QFile::encodeName(season.folder()) + "/Show \xff\xfe.avi";
            FILE* file = fopen(name.constData(), "w");
            QVERIFY(file);
            fputs("not read", file);
            fclose(file);
        } else if (case_name == QLatin1String("cancel at once")) {
            QVERIFY(QFile::copy(media("video.avi"), season.path("E01.avi")));
        } else if (case_name == QLatin1String("cancel")) {
            for (int k = 1; k <= 250; ++k) {
                // The number is padded to three digits, so 7 gives "Show.S01E007". With four files
                // for each of 250 episodes there are 1000 entries, enough for reading to be still
                // under way when the first row is ready.
                const QString stem = QStringLiteral("Show.S01E%1").arg(k, 3, 10, QLatin1Char('0'));
                QVERIFY(QFile::copy(media("video.h264"), season.path(stem + ".h264")));
                QVERIFY(QFile::link(media("audio.aac"), season.path(stem + ".aac")));
                for (const char* tail : {".eng.srt", ".forced.srt"})
                    QVERIFY(QFile::link(media("subs.srt"), season.path(stem + tail)));
            }
        }
        auto dialog = std::make_unique<BatchDialog>(paths);
        // Nothing between the constructor and this line runs the event loop, so an end of reading
        // that is delivered through it cannot be missed.
        QSignalSpy finished(dialog.get(), &BatchDialog::reading_finished);
        if (case_name == QLatin1String("cancel")) {
            // Waits for the first finished row, so that the cancel falls in the middle of the
            // reading and leaves both kinds of row.
            QTRY_VERIFY(column(*dialog, BatchDialog::STATE).contains(QLatin1String("Ready")));
            dialog->cancel_reading_button()->click();
        } else if (case_name == QLatin1String("cancel at once")) {
            // Clicked before the event loop has run, while the folder is still being listed. The
            // video must nevertheless get its row, marked as not read.
            dialog->cancel_reading_button()->click();
            QTRY_COMPARE(column(*dialog, BatchDialog::STATE), QStringList{"Not read"});
        }
        // The signal may already have come during the waits above. Without the first condition the
        // test would then wait for a second one that must not come.
        QVERIFY(finished.count() == 1 || finished.wait(20000));
        QTest::qWait(10); // nothing later may undo the end
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog->is_reading());
        const QStringList states = column(*dialog, BatchDialog::STATE);
        const std::vector<MuxJob> ready = dialog->ticked_jobs();
        if (case_name == QLatin1String("no videos") || case_name == QLatin1String("bad name")) {
            QCOMPARE(dialog->table()->rowCount(), 0);
            // findChild() without a name returns the first label it meets, so the test depends on
            // the message label being found before any other in the dialog.
            QCOMPARE(dialog->findChild<QLabel*>()->text(),
                     QStringLiteral("No video files were found in what was dropped."));
            QStringList unmatched;
            for (int row = 0; row < dialog->unmatched_list()->count(); ++row)
                unmatched << dialog->unmatched_list()->item(row)->text();
            QVERIFY(unmatched.contains(season.path("notes.srt") + ": no video has this name"));
            if (case_name == QLatin1String("bad name")) {
                QCOMPARE(unmatched.size(), 2);
                // Each of the two invalid bytes is shown as one replacement character, so the name
                // can be displayed although it cannot be used to open the file.
                QVERIFY2(unmatched.contains(season.path("Show \uFFFD\uFFFD.avi") +
                                            ": its name is not valid UTF-8, so it cannot be "
                                            "opened by it"),
                         qPrintable(unmatched.join(u'|')));
                // Qt cannot remove what it cannot name.
                QCOMPARE(
                    ::unlink(
                        (QFile::encodeName(season.folder()) + "/Show \xff\xfe.avi").constData()),
                    0);
            }
        } else if (case_name == QLatin1String("cancel at once")) {
            QCOMPARE(states, QStringList{"Not read"});
        } else if (case_name == QLatin1String("cancel")) {
            QCOMPARE(states.size(), 250);
            // No row may be left in between: with 3 jobs ready, exactly 247 rows must say "Not
            // read".
            QCOMPARE(states.count(QStringLiteral("Not read")), 250 - int(ready.size()));
            QVERIFY(states.last() == QLatin1String("Not read"));
        } else {
            QVERIFY(!states.isEmpty());
            QVERIFY(ready.empty());
            for (const QString& state : states)
                QVERIFY2(state.startsWith(QLatin1String("Error: ")) &&
                             state.contains(QLatin1String("cannot be read")),
                         qPrintable(state));
        }
        // Holds for each data row: with no ticked job there is nothing to add and the button is
        // disabled.
        QCOMPARE(dialog->add_button()->isEnabled(), !ready.empty());
    }

    // The window's batch: the jobs join the queue in one step, in the dialog's order.
    void window_queues_the_batch() {
        // The numbers decide the order: E1, E2, E10. Sorted as plain text, E10 would come before
        // E2.
        MediaFolder season(
            {{"E2.avi", "video.avi"}, {"E10.avi", "video.avi"}, {"E1.h264", "video.h264"}});
        MainWindow window;
        window.show();
        emit GSigs().batch_requested({season.folder()});
        BatchDialog* dialog = nullptr;
        // The macro evaluates the expression anew on each try, so the pointer is assigned until
        // the dialog exists. The assignment stands first to keep is_reading() from being called on
        // null.
        QTRY_VERIFY((dialog = window.findChild<BatchDialog*>()) && !dialog->is_reading());
        QVERIFY(dialog->isVisible());
        // The window stays usable while the batch dialog is open, unlike during the inspection of
        // a single file.
        QVERIFY(window.isEnabled());
        dialog->add_button()->click();
        QStringList outputs;
        // Read directly after the click, with no event loop in between, so the jobs must be in the
        // queue by the time the click returns.
        for (const MuxJob& job : queue().get_all_jobs())
            outputs << QFileInfo(job.output_file).fileName();
        QCOMPARE(outputs, (QStringList{"E1_new.mp4", "E2_new.mp4", "E10_new.mp4"}));
        // The dialog may go away only once the event loop runs, hence the wait. The pointer from
        // above is not used again after the click.
        QTRY_VERIFY(!window.findChild<BatchDialog*>());
    }
};

QTEST_MAIN(TestBatch)
#include "test_batch.moc"
