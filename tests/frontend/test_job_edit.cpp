// Queued and finished jobs back in the input pages, and what else ties the queue to the main
// window: starting the queue when a job is added, and the window's size and page across runs.
#include "core/config.h"
#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/instance/file_opener.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/queue/job_table_model.h"
#include "frontend_desktop/queue/queue_actions.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/window_state.h"
#include "support/modal_answers.h"
#include "support/page_test_setup.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;

namespace {
// Runs the main window for real and checks how queue jobs travel: a job goes into the queue, the
// Edit action loads it into the input pages, and Add turns the pages back into a job. Both sides
// are flattened to one JSON text, so a lost or changed input shows as a text difference. Each test
// gets a fresh window, while the queue and the settings are shared by all tests and are put back
// before each one. Loading goes on after the triggering call returns, so tests wait for the pages
// to settle before they compare or press Add.
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

// Job states keep this pointer, so it relies on from_part3 returning a reference to an object that
// outlives them.
const Language* language(const char* code) {
    return &Language::from_part3(QLatin1String(code));
}

// A job's inputs and output as one text, so two jobs compare in one step.
QString inputs_of(const std::optional<VideoState>& video, const std::vector<AudioState>& audio,
                  const std::vector<SubtitleState>& subtitles,
                  const std::optional<ChapterState>& chapters, const QString& output) {
    // Slots keep a fixed order: video, audio tracks, subtitle tracks, chapters, output. A missing
    // video or chapter state goes in as null instead of being skipped, so a job with only one
    // audio track gives [null, audio, null, "path"].
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    all.push_back(video ? video->to_dict() : nlohmann::ordered_json());
    for (const AudioState& a : audio)
        all.push_back(a.to_dict());
    for (const SubtitleState& s : subtitles)
        all.push_back(s.to_dict());
    all.push_back(chapters ? chapters->to_dict() : nlohmann::ordered_json());
    all.push_back(output.toStdString());
    return QString::fromStdString(all.dump());
}
// Covers inputs and output only. Tags, status and error message are left out, so a test that cares
// about them has to compare them itself.
QString inputs_of(const MuxJob& job) {
    return inputs_of(job.video, job.audio_tracks, job.subtitle_tracks, job.chapters,
                     job.output_file);
}
} // namespace

class TestJobEdit : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Owns the window and with it the pages. Replacing or resetting it leaves _output dangling
    // until init() sets it again.
    std::unique_ptr<MainWindow> _window;
    OutputTab* _output = nullptr;

    // One queue for the whole process: it outlives each window, and the pages' Add button puts its
    // jobs here too.
    QueueManager& queue() { return QueueManager::instance(); }
    // The cast gives null when the page under that tab has another class; init() checks this for
    // the output page only.
    template <class Page> Page* page(Tabs tab) const {
        return qobject_cast<Page*>(_window->tabs.at(tab));
    }

    // What the pages would add now.
    QString pages_inputs() const {
        // Gathers the states in the same order as inputs_of(job), so the two texts can be compared
        // directly.
        auto* video = page<VideoTab>(Tabs::Video);
        auto* chapters = page<ChapterTab>(Tabs::Chapters);
        return inputs_of(video->export_state(),
                         page<MultiAudioTab>(Tabs::Audio)->export_all_audio_states(),
                         page<MultiSubtitleTab>(Tabs::Subtitles)->export_all_subtitle_states(),
                         chapters->export_state(), _output->output_field->toPlainText().trimmed());
    }

    // Fills each kind of input, with two audio tracks that differ in file, language, title and
    // numbers, one of them without a language, so that a swapped or dropped track changes the
    // compared text. Repeated calls give equal contents, including the same output path.
    MuxJob full_job() const {
        MuxJob job;
        job.video = VideoState{media("video_only.avi"), language("eng"), "Feature", -40};
        job.audio_tracks = {AudioState{media("audio.aac"), language("jpn"), "Stereo", 120, true, 1},
                            AudioState{media("audio.m4a"), nullptr, "Commentary", 0, false, 1}};
        job.subtitle_tracks = {
            SubtitleState{media("subs.srt"), language("deu"), "Signs", false, true, {}}};
        job.chapters =
            ChapterState{QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\n")};
        job.output_file = _tmp.filePath("edited.mp4");
        return job;
    }

    // Replaces the earlier selection with the whole row, so Edit acts on exactly one job. Rows
    // follow queue order, counted from 0.
    void select_row(int row) {
        _output->queue_table->selectionModel()->select(_output->queue_model->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() {
        prepare_page_test();
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
    }
    void init() {
        // QtTest calls init() before each test and each data row. Jobs left over from the previous
        // one would shift the rows given to select_row() and break the job counts.
        for (const MuxJob& job : queue().get_all_jobs())
            queue().remove_job(job.job_id);
        // Keeps added jobs waiting in the queue; the test about starting turns this on for itself
        // after init().
        Conf().set_output_start_on_add(false);
        _window = std::make_unique<MainWindow>();
        _output = page<OutputTab>(Tabs::Output);
        QVERIFY(_output);
    }
    void cleanup() { _window.reset(); }

    void edited_job_comes_back_unchanged_in_its_place() {
        // Neighbours on both sides show that the edited job keeps its place: it is added second of
        // three and must come back at index 1.
        queue().add_job(MuxJob{.output_file = _tmp.filePath("before.mp4")});
        MuxJob original = full_job();
        original.tags = JobTags{.media_kind = MediaKind::Movie, .title = "Feature", .date = "2019"};
        const QUuid id = queue().add_job(original);
        // Gives the job a status and an error message that its replacement must not inherit.
        queue().update_job_status(id, JobStatus::FAILED,
                                  QStringLiteral("MP4Box exited with code 1"));
        queue().add_job(MuxJob{.output_file = _tmp.filePath("after.mp4")});

        select_row(1);
        QVERIFY(_output->queue_actions->edit->isEnabled());
        _output->queue_actions->edit->trigger();
        QCOMPARE(_window->stacked_widget->currentIndex(), tab_index(Tabs::Video));
        // The pages fill while their files are inspected, so the comparison is repeated until it
        // holds or 15 seconds pass.
        QTRY_COMPARE_WITH_TIMEOUT(pages_inputs(), inputs_of(original), 15000);
        QTRY_VERIFY(_window->isEnabled());
        // Until the edited form is added, the job stays as it was.
        QCOMPARE(queue().get_job(id)->status, JobStatus::FAILED);

        _output->add_button->click();
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        QCOMPARE(jobs.size(), size_t(3));
        // The replacement is a new job with an id of its own; the old id is no longer found.
        QVERIFY(!queue().get_job(id));
        QCOMPARE(QFileInfo(jobs[1].output_file).fileName(), QStringLiteral("edited.mp4"));
        QCOMPARE(inputs_of(jobs[1]), inputs_of(original));
        // Checked apart because inputs_of() does not include the tags.
        QVERIFY(jobs[1].tags == original.tags);
        QCOMPARE(jobs[1].status, JobStatus::QUEUED);
        QVERIFY(!jobs[1].error_message);
    }

    void pages_holding_input_are_replaced_only_when_confirmed() {
        const QUuid id = queue().add_job(full_job());
        _output->output_field->setPlainText(QStringLiteral("/somewhere/else.mp4"));
        select_row(0);
        ModalAnswers answers;
        QString asked;
        // Only records the title and answers. A failed check in here would return from the lambda,
        // not from the test, so the comparison comes after trigger().
        answers.then([&asked](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            asked = box ? box->windowTitle() : QString();
            if (box)
                box->button(QMessageBox::No)->click();
        });
        _output->queue_actions->edit->trigger();
        // Can be checked at once because trigger() returns only after the question has been
        // answered.
        QCOMPARE(asked, QStringLiteral("Edit Job"));
        QCOMPARE(_output->output_field->toPlainText(), QStringLiteral("/somewhere/else.mp4"));

        answers.then([](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->button(QMessageBox::Yes)->click();
        });
        _output->queue_actions->edit->trigger();
        QCOMPARE(_output->output_field->toPlainText(), full_job().output_file);
        // The job is still found by its old id: confirming the edit loads the pages but leaves the
        // queue alone.
        QTRY_COMPARE_WITH_TIMEOUT(pages_inputs(), inputs_of(*queue().get_job(id)), 15000);
        QTRY_VERIFY(_window->isEnabled());
        QCOMPARE(answers.unexpected(), 0);
    }

    // Once the pages let go of the edited job, an Add is a job of its own and the edited one
    // stays: only the Add of its edited form takes its place.
    void edit_ends_when_the_pages_let_go_data() {
        // The first column picks what happens between Edit and Add; the second says whether Add
        // then takes the place of the first job.
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a changed title") << "title" << true;
        QTest::newRow("window reset, new video") << "reset all" << false;
        QTest::newRow("video page emptied, new video") << "reset video" << false;
        QTest::newRow("new video dropped") << "drop video" << false;
        QTest::newRow("file from outside") << "from outside" << false;
        QTest::newRow("the job removed") << "remove" << false;
        // The edit moves on to the other job, so that one is replaced and the first stays, hence
        // false.
        QTest::newRow("another job edited") << "edit other" << false;
    }
    void edit_ends_when_the_pages_let_go() {
        QFETCH(QString, between);
        QFETCH(bool, replaced);
        const QUuid edited = queue().add_job(full_job());
        MuxJob other_job = full_job();
        other_job.output_file = _tmp.filePath("other.mp4");
        const QUuid other = queue().add_job(other_job);
        auto* video = page<VideoTab>(Tabs::Video);
        const auto settled = [&] {
            // Processes events until four things hold together: the video page is ready, the
            // window is enabled, no modal dialog is open and no page is inspecting a file. Returns
            // false after 15 seconds.
            return QTest::qWaitFor(
                [&] {
                    const QList<BaseTab*> pages = _window->findChildren<BaseTab*>();
                    return video->is_tab_ready() && _window->isEnabled() &&
                           !QApplication::activeModalWidget() &&
                           std::none_of(pages.begin(), pages.end(),
                                        [](BaseTab* p) { return p->is_inspecting(); });
                },
                15000);
        };
        select_row(0);
        // The pages are still empty here, so Edit loads the job without asking, and no answer
        // needs to be prepared.
        _output->queue_actions->edit->trigger();
        QVERIFY(settled());

        ModalAnswers answers;
        FileOpener opener(*_window);
        if (between == "title") {
            video->title_entry->setText(QStringLiteral("Changed"));
        } else if (between == "reset all") {
            _window->reset_all_tabs();
            // Gives the emptied pages something to add again.
            video->_handle_dropped_file({media("video_only.avi")});
        } else if (between == "reset video") {
            video->reset_tab();
            video->_handle_dropped_file({media("video_only.avi")});
        } else if (between == "drop video") {
            video->_handle_dropped_file({media("video.mp4")});
            answers.then([](QWidget* dialog) { dialog->close(); }); // the import's choice
        } else if (between == "from outside") {
            opener.open({media("subs.srt")});
            // The job brought one subtitle track and the opened file adds a second. Waiting for
            // both matters because settled() could already hold before the file is taken.
            QTRY_COMPARE(
                page<MultiSubtitleTab>(Tabs::Subtitles)->export_all_subtitle_states().size(),
                size_t(2));
        } else if (between == "remove") {
            queue().remove_job(edited);
            // The job was removed directly in the queue, so the table has to be brought in line
            // with it.
            _output->rebuild_table();
        } else if (between == "edit other") {
            // Prepared before trigger(), since the pages hold the first job and Edit asks before
            // replacing it.
            answers.then([](QWidget* dialog) {
                qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
            });
            select_row(1);
            _output->queue_actions->edit->trigger();
        }
        QVERIFY(settled());
        // A name no other job here has, so the added job can be counted below.
        _output->output_field->setPlainText(_tmp.filePath("added.mp4"));
        _output->add_button->click();

        // The first job survives unless Add replaced it or the test removed it: gone for "title"
        // and "remove", still there for "reset all" and "edit other".
        QCOMPARE(bool(queue().get_job(edited)), !replaced && between != "remove");
        QVERIFY(queue().get_job(other) || between == "edit other");
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        const qsizetype added = std::count_if(jobs.begin(), jobs.end(), [&](const MuxJob& job) {
            return QFileInfo(job.output_file).fileName() == QStringLiteral("added.mp4");
        });
        QCOMPARE(added, 1);
        // Edited, other and added would make three. For "nothing" the edited job gives way,
        // leaving two; for "reset video" all three stay.
        const bool one_gone = replaced || between == "remove" || between == "edit other";
        QCOMPARE(int(jobs.size()), one_gone ? 2 : 3);
        QCOMPARE(answers.unexpected(), 0);
    }

    // A file from outside that arrives while "Output File Exists" is asked waits for the answer:
    // the job is built from what the pages held when Add was pressed.
    void a_file_from_outside_waits_for_an_open_question() {
        auto* video = page<VideoTab>(Tabs::Video);
        video->_handle_dropped_file({media("video_only.avi")});
        QTRY_VERIFY_WITH_TIMEOUT(video->is_tab_ready() && _window->isEnabled(), 15000);
        const QString existing = _tmp.filePath("exists.mp4");
        // Creates an empty file, closed again when the temporary QFile goes, so that Add finds the
        // output path taken.
        QVERIFY(QFile(existing).open(QIODevice::WriteOnly));
        _output->output_field->setPlainText(existing);

        FileOpener opener(*_window);
        ModalAnswers answers;
        // Runs while the question is open, inside the click() below, which returns only once Yes
        // is pressed.
        answers.then([&](QWidget* dialog) {
            opener.open({media("video.h264")});
            QTest::qWait(500); // long enough for the file to be taken, were it not waiting
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        });
        _output->add_button->click();
        const std::vector<MuxJob> jobs = queue().get_all_jobs();
        QCOMPARE(jobs.size(), size_t(1));
        // The job holds the video from before the question, not the one opened during it.
        QCOMPARE(jobs.front().video->input_file, media("video_only.avi"));
        // Taken once the question is answered.
        QTRY_COMPARE_WITH_TIMEOUT(video->input_entry->toPlainText(), media("video.h264"), 5000);
        QTRY_VERIFY(_window->isEnabled());
        QCOMPARE(answers.unexpected(), 0);
    }

    void a_running_job_cannot_be_edited() {
        const QUuid id = queue().add_job(full_job());
        queue().update_job_status(id, JobStatus::PROCESSING);
        select_row(0);
        QVERIFY(!_output->queue_actions->edit->isEnabled());
        // Leaves no job in the processing state for cleanup() and the next init().
        queue().update_job_status(id, JobStatus::CANCELLED);
    }

    void adding_a_job_starts_the_queue_when_asked_data() {
        QTest::addColumn<bool>("start_on_add");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void adding_a_job_starts_the_queue_when_asked() {
        QFETCH(bool, start_on_add);
        Conf().set_output_start_on_add(start_on_add);
        qputenv("FAKE_MP4BOX_SCENARIO", QByteArray());
        auto* video = page<VideoTab>(Tabs::Video);
        video->_handle_dropped_file({media("video_only.avi")});
        QTRY_VERIFY(video->is_tab_ready() && _window->isEnabled());
        _output->output_field->setPlainText(_tmp.filePath("started.mp4"));
        _output->add_button->click();
        QCOMPARE(queue().get_all_jobs().size(), size_t(1));
        // Checked without waiting: the queue has to be running by the time click() returns.
        QCOMPARE(_output->is_running(), start_on_add);
        QCOMPARE(_output->start_button->isChecked(), start_on_add);
        // Workers must be done before cleanup() destroys the window that holds the runner.
        QTRY_VERIFY_WITH_TIMEOUT(!_output->runner->has_workers(), 15000);
    }

    void window_keeps_its_size_and_page() {
        // Smaller than the offscreen screen (800x600): newer Qt fits a restored window to it.
        _window->resize(712, 533);
        _window->show_page(tab_index(Tabs::Chapters));
        // Has to happen while the first window still exists; the next line replaces it, and from
        // then on only the settings carry its size and page.
        store_window_state(*_window, Conf());
        _window = std::make_unique<MainWindow>();
        restore_window_state(*_window, Conf());
        QCOMPARE(_window->size(), QSize(712, 533));
        QCOMPARE(_window->stacked_widget->currentIndex(), tab_index(Tabs::Chapters));
        // The navigation button must follow the restored page, not just the stacked widget.
        QVERIFY(_window->nav->tab_button_group->button(tab_index(Tabs::Chapters))->isChecked());
        // A page this build does not have leaves the first one.
        Conf().set_window_page(99);
        _window = std::make_unique<MainWindow>();
        restore_window_state(*_window, Conf());
        QCOMPARE(_window->stacked_widget->currentIndex(), 0);
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // Comes before the application is built, so that paths taken from the current directory at
    // start-up fall inside the temporary one. Declared first, that directory is removed last,
    // after the test and the application are gone.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestJobEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_job_edit.moc"
