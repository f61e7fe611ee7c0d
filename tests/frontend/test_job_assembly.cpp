/*
 * Drives a real main window with drops, clicks and answered dialogs to check how the output page
 * turns the other pages' contents into one job in the queue, or refuses to. Each test starts from
 * an emptied queue and a new window, because the queue, the context and the settings are shared by
 * the whole process. Files are read in the background, so tests wait on the global signals before
 * they go on. Answers to dialogs are set up before the click that opens them, since the click
 * returns only once the dialog is closed. The program's main function builds the application in a
 * working directory of its own before it runs the tests.
 */
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/prefill/output_path.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/dnd_widgets.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "support/file_dialog_choice.h"
#include "support/modal_answers.h"
#include "support/page_test_setup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;

namespace {
// The canonical path is absolute and free of links, so it can be compared with the paths stored in
// a job. A file that does not exist gives an empty string.
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

const QString CHAPTERS = QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\n");
} // namespace

class TestJobAssembly : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Owns the window. The three page pointers below only point into it and are good until the
    // next reset.
    std::unique_ptr<MainWindow> _window;
    OutputTab* _output = nullptr;
    VideoTab* _video = nullptr;
    ChapterTab* _chapters = nullptr;

    QueueManager& queue() { return QueueManager::instance(); }

    void open_window() {
        // The old window goes before the new one is built; assigning alone would have both alive
        // for a while, listening to the same global signals.
        _window.reset();
        _window = std::make_unique<MainWindow>();
        _output = qobject_cast<OutputTab*>(_window->tabs.at(Tabs::Output));
        _video = qobject_cast<VideoTab*>(_window->tabs.at(Tabs::Video));
        _chapters = qobject_cast<ChapterTab*>(_window->tabs.at(Tabs::Chapters));
        // The casts give null if a page is not of the expected type, which is caught here rather
        // than at the first use.
        QVERIFY(_output && _video && _chapters);
    }

    // Takes a file on the video page as a drop would and waits until the page has applied it.
    void take_video(const QString& path) {
        // Reading a file disables the window and then enables it again, so the second signal marks
        // the end. The spy must be there before the drop to count both.
        QSignalSpy enabled(&GSigs(), &GlobalSignals::main_window_set_disabled);
        _video->_handle_dropped_file({path});
        QTRY_COMPARE(enabled.count(), 2);
        QVERIFY(_video->is_tab_ready());
    }

    QString output_text() const { return _output->output_field->toPlainText(); }

private slots:
    void initTestCase() { prepare_page_test(); }

    void init() {
        // The queue and the last used folder outlive the window, and would otherwise carry jobs
        // and a starting folder from one row into the next.
        for (const MuxJob& job : queue().get_all_jobs())
            queue().remove_job(job.job_id);
        context().last_used_path.reset();
        open_window();
    }
    void cleanup() { _window.reset(); }

    // Refused at the first failed check, in order: each row also fails every later check.
    void refusals_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("tip");
        QTest::newRow("blank field") << "" << false << "Please select an output file";
        QTest::newRow("spaces only") << "   \n " << false << "Please select an output file";
        QTest::newRow("existing file answered No")
            << "exists.mp4" << true
            << "Output file already exists - please choose a different path";
        QTest::newRow("video page not ready")
            << "new.mp4" << false << "Video tab is not ready - video file required";
    }
    void refusals() {
        QFETCH(QString, output);
        QFETCH(bool, existing);
        QFETCH(QString, tip);
        // Blank texts stay as they are, since the blank itself is under test; only real names are
        // placed in the temporary folder.
        if (!output.trimmed().isEmpty())
            output = _tmp.filePath(output);
        if (existing) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        _output->output_field->setPlainText(output);
        // Gives the pages something to lose, so the last check can show that a refusal empties
        // nothing.
        _chapters->on_chapters_updated(CHAPTERS);

        ModalAnswers answers;
        QString question;
        if (existing) {
            // Runs while the click on Add is still waiting in the message box, so the text is
            // copied out here and compared once the click has returned.
            answers.then([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QVERIFY(box);
                question = box->windowTitle() + QLatin1Char('|') + box->text();
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            });
        }
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        QTest::mouseClick(_output->add_button, Qt::LeftButton);

        // Together these show that the question came when it was expected and that no other dialog
        // opened.
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected(), 0);
        if (existing)
            QCOMPARE(question,
                     QStringLiteral("Output File Exists|%1\n\npath already exists. Do you want to "
                                    "overwrite it?")
                         .arg(output));
        // Exactly one tip shows that the first failed check stops the rest, although the later
        // ones would fail as well.
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips[0][0].toString(), tip);
        QCOMPARE(tips[0][1].toInt(), 3000);
        QVERIFY(queue().get_all_jobs().empty());
        QCOMPARE(output_text(), output);
        QCOMPARE(_chapters->chapter_editor->toPlainText(), CHAPTERS);
    }

    // The output field naming the video itself is refused after the overwrite question, with
    // nothing queued and the video untouched.
    void output_that_is_the_video_is_refused() {
        // A copy, because the path is offered as an output and answered with Yes: a failure here
        // must not cost the shared test file.
        const QString video = _tmp.filePath("self.avi");
        QVERIFY(QFile::copy(media("video_only.avi"), video));
        take_video(video);
        // Has to come after the video is taken, because a new video replaces whatever the output
        // field holds.
        _output->output_field->setPlainText(video);
        ModalAnswers answers;
        answers.then([](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        QTest::mouseClick(_output->add_button, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips[0][0].toString(),
                 QStringLiteral("The output file is one of the job's inputs - please choose a "
                                "different path"));
        QVERIFY(queue().get_all_jobs().empty());
        // An output written over the video, or one merely opened for writing, would change its
        // size.
        QCOMPARE(QFileInfo(video).size(), QFileInfo(media("video_only.avi")).size());
    }

    // A page still reading its file (as the imported tracks are after a video import) holds the
    // job back; a Reset in the meantime drops the report that arrives after it.
    void pages_still_being_read() {
        take_video(media("video_only.avi"));
        _output->output_field->setPlainText(_tmp.filePath(QStringLiteral("new.mp4")));
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        _chapters->_handle_dropped_file({media("video_chapters.mkv")});
        // Checked straight after the drop, with no events run in between, so the worker's report
        // cannot have been applied yet.
        QVERIFY(_chapters->is_inspecting());
        // As after a video import: the video page is done, the window usable again.
        emit GSigs().main_window_set_disabled(false);
        // A disabled button ignores click(), which is why the window is enabled first.
        _output->add_button->click();
        // Looks at the last tip and not at their number, as reading the file may show tips of its
        // own.
        QCOMPARE(tips.last()[0].toString(),
                 QStringLiteral("Input files are still being read - please wait"));
        QCOMPARE(tips.last()[1].toInt(), 3000);
        QVERIFY(queue().get_all_jobs().empty());

        _window->reset_all_tabs();
        QVERIFY(!_chapters->is_inspecting());
        // Once the worker is gone its report may still be waiting in the event queue. Running the
        // events after that gives it every chance to arrive, and only then do empty fields prove
        // that it was dropped.
        QTRY_VERIFY(_chapters->findChildren<GeneralWorker*>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(_chapters->chapter_editor->toPlainText(), QString());
        QCOMPARE(_chapters->input_entry->toPlainText(), QString());
    }

    // The job holds the pages' states; the pages are emptied only when the box is checked.
    void add_builds_the_job_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("existing");
        QTest::newRow("reset on add") << true << false;
        QTest::newRow("pages kept") << false << false;
        QTest::newRow("existing file answered Yes") << true << true;
    }
    void add_builds_the_job() {
        QFETCH(bool, reset);
        QFETCH(bool, existing);
        _output->reset_check_box->setChecked(reset);
        take_video(media("video_only.avi"));
        // The spaces must not reach the job, which is checked below to hold the bare title.
        _video->title_entry->setText(QStringLiteral("  Main feature "));
        _chapters->on_chapters_updated(CHAPTERS);
        const QString output = _tmp.filePath(QStringLiteral("added.mp4"));
        // The temporary folder is shared by all rows, so a file left there would bring up the
        // overwrite question in a row that expects none.
        QFile::remove(output);
        if (existing) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The space and the line break around the path must be trimmed before the path is stored
        // in the job and checked on disk.
        _output->output_field->setPlainText(QStringLiteral(" ") + output + QStringLiteral("\n"));

        ModalAnswers answers;
        if (existing)
            answers.then([](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QVERIFY(box);
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            });
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        QTest::mouseClick(_output->add_button, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected(), 0);

        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips[0][0].toString(), QStringLiteral("Job added to queue"));
        QCOMPARE(tips[0][1].toInt(), 2000);
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        // The size is checked before the first job is used; a failed QCOMPARE leaves the test, so
        // the reference below is never taken from an empty list.
        QCOMPARE(jobs.size(), size_t(1));
        const MuxJob& job = jobs[0];
        QCOMPARE(job.output_file, output);
        QVERIFY(job.video);
        QCOMPARE(job.video->input_file, media("video_only.avi"));
        QCOMPARE(job.video->title, QStringLiteral("Main feature"));
        QVERIFY(job.chapters);
        QCOMPARE(job.chapters->chapters, std::optional<QString>(CHAPTERS));
        QCOMPARE(job.status, JobStatus::QUEUED);
        QCOMPARE(_output->queue_model->rowCount(), 1);

        // One set of checks serves both cases: with reset on, the page must no longer be ready and
        // the fields must be empty; with it off, the exact opposite.
        QCOMPARE(_video->is_tab_ready(), !reset);
        QCOMPARE(_video->title_entry->text().isEmpty(), reset);
        QCOMPARE(_chapters->chapter_editor->toPlainText().isEmpty(), reset);
        QCOMPARE(output_text().isEmpty(), reset);
        // Nothing left to reset: the window's Reset goes, as after a Reset.
        QCOMPARE(_window->reset_btn->isHidden(), reset);
    }

    // A track page left without a file adds nothing; the job takes the others in tab order.
    void track_page_without_a_file_adds_no_state_data() {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("file");
        QTest::newRow("audio") << true << media("audio.aac");
        QTest::newRow("subtitles") << false << media("subs.srt");
    }
    void track_page_without_a_file_adds_no_state() {
        QFETCH(bool, audio);
        QFETCH(QString, file);
        // Set here because the box takes its state from the saved settings, which earlier tests
        // may have changed.
        _output->reset_check_box->setChecked(true);
        auto* audio_page = qobject_cast<MultiAudioTab*>(_window->tabs.at(Tabs::Audio));
        auto* subtitle_page = qobject_cast<MultiSubtitleTab*>(_window->tabs.at(Tabs::Subtitles));
        QVERIFY(audio_page && subtitle_page);
        MultiTabbedTabWidget* tracks = audio ? audio_page->multi_track : subtitle_page->multi_track;
        take_video(media("video_only.avi"));
        // The same pair of signals as in take_video, disabled and then enabled, tells when the
        // track page has finished reading.
        QSignalSpy enabled(&GSigs(), &GlobalSignals::main_window_set_disabled);
        qobject_cast<BaseTab*>(tracks->get_all_tab_widgets().at(0))->_handle_dropped_file({file});
        QTRY_COMPARE(enabled.count(), 2);
        // Leaves a second page without a file, so two pages are open while the job may take only
        // one track.
        tracks->add_new_tab(true);
        QCOMPARE(tracks->get_all_tab_widgets().size(), 2);
        _output->output_field->setPlainText(_tmp.filePath(QStringLiteral("tracks.mp4")));

        QTest::mouseClick(_output->add_button, Qt::LeftButton);
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        QCOMPARE(jobs.size(), size_t(1));
        // The other kind of track must be empty too, which shows that its untouched page added
        // nothing.
        QCOMPARE(jobs[0].audio_tracks.size(), size_t(audio ? 1 : 0));
        QCOMPARE(jobs[0].subtitle_tracks.size(), size_t(audio ? 0 : 1));
        // Indexing is all right only because the sizes have just been checked.
        QCOMPARE(audio ? jobs[0].audio_tracks[0].input_file : jobs[0].subtitle_tracks[0].input_file,
                 file);
        // Reset on add: back to one emptied page.
        QCOMPARE(tracks->get_all_tab_widgets().size(), 1);
        QVERIFY(!qobject_cast<BaseTab*>(tracks->get_all_tab_widgets().at(0))->is_tab_ready());
    }

    void new_video_replaces_the_chosen_output() {
        // Filled before the video is taken, so the test can tell a replaced path from one put into
        // an empty field.
        _output->output_field->setPlainText(_tmp.filePath(QStringLiteral("chosen.mp4")));
        take_video(media("video_only.avi"));
        QCOMPARE(output_text(), proposed_output_path(media("video_only.avi")));
        // Spells out the proposed name, so the test does not rest only on the function that the
        // comparison above uses.
        QVERIFY(output_text().endsWith(QStringLiteral("/video_only_new.mp4")));
    }

    void check_box_survives_a_restart_data() {
        QTest::addColumn<bool>("checked");
        QTest::newRow("unchecked") << false;
        QTest::newRow("checked") << true;
    }
    void check_box_survives_a_restart() {
        QFETCH(bool, checked);
        // Building the page only takes the setting: the file is written on a change alone.
        QVERIFY(QFile::remove(Conf().config_path()) || !QFile::exists(Conf().config_path()));
        open_window();
        QVERIFY(!QFile::exists(Conf().config_path()));

        // Setting a box to the state it already has emits nothing. Going through the opposite
        // state first guarantees a change, and so a write, for either value.
        _output->reset_check_box->setChecked(!checked);
        _output->reset_check_box->setChecked(checked);
        // A second Config built from the same path reads the file itself, not the values held in
        // memory.
        QCOMPARE(Config(Conf().config_path()).output_add_and_clear(), checked);
        open_window();
        QCOMPARE(_output->reset_check_box->isChecked(), checked);
    }

    // Where the output dialog opens, and what choosing or cancelling leaves in the field.
    void browse_data() {
        // Folders and files are given relative to the temporary directory and made absolute in the
        // test. An empty text means not set.
        QTest::addColumn<QString>("last_used");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("start_dir");
        QTest::addColumn<QString>("start_name");
        QTest::addColumn<bool>("choose");
        QTest::newRow("last folder with the current name") << "last"
                                                           << "elsewhere/movie.mp4"
                                                           << "last"
                                                           << "movie.mp4" << true;
        QTest::newRow("last folder alone") << "last"
                                           << ""
                                           << "last"
                                           << "" << false;
        QTest::newRow("current path alone") << ""
                                            << "elsewhere/movie.mp4"
                                            << "elsewhere"
                                            << "movie.mp4" << false;
    }
    void browse() {
        QFETCH(QString, last_used);
        QFETCH(QString, current);
        QFETCH(QString, start_dir);
        QFETCH(QString, start_name);
        QFETCH(bool, choose);
        const QDir root(_tmp.path());
        // mkpath also succeeds for folders that are already there, so each row can ask for both.
        // They must exist for the dialog to open in them.
        QVERIFY(root.mkpath(QStringLiteral("last")) && root.mkpath(QStringLiteral("elsewhere")));
        if (!last_used.isEmpty())
            context().last_used_path = root.filePath(last_used);
        if (!current.isEmpty())
            current = root.filePath(current);
        _output->output_field->setPlainText(current);

        const QString chosen = root.filePath(QStringLiteral("last/picked.mp4"));
        QString title;
        QString directory;
        QString name;
        ModalAnswers answers;
        // The dialog can be looked at only while it is open, inside the click, so its title,
        // folder and name are copied out for the checks that follow.
        answers.then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            title = files->windowTitle();
            // Add asks about an existing file, so the dialog must not ask as well.
            QVERIFY(files->testOption(QFileDialog::DontConfirmOverwrite));
            directory = files->directory().absolutePath();
            // The name of the line edit inside Qt's own file dialog; a native dialog of the
            // platform would have no such child.
            name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            QCOMPARE(files->nameFilters(), (QStringList{QStringLiteral("MP4 Files (*.mp4)"),
                                                        QStringLiteral("All Files (*)")}));
            if (choose) {
                choose_file_in(files, chosen);
            } else {
                files->reject();
            }
        });
        QTest::mouseClick(_output->browse_button, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(title, QStringLiteral("Select Output File"));
        QCOMPARE(directory, root.filePath(start_dir));
        QCOMPARE(name, start_name);
        // Cancelling must leave the field exactly as it was, including an empty one.
        QCOMPARE(output_text(), choose ? chosen : current);
        // The chosen file lies in the folder that was already the last used one, so the expected
        // value is the same whether the row chooses or cancels; with none set, cancelling must not
        // set one.
        QCOMPARE(context().last_used_path, last_used.isEmpty()
                                               ? std::nullopt
                                               : std::optional<QString>(root.filePath(last_used)));
    }
};

// Written out because the pages need the program's own application class, which has to be built
// after the change of directory.
int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    // Declared after the application and so destroyed before it, as widgets may not outlive the
    // application object.
    TestJobAssembly test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_job_assembly.moc"
