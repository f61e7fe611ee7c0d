#pragma once

// Drives the real main window as a user would, from a video file dropped on the video page to a
// finished job: the import dialog, a second subtitle page with an SRT file, the output dialog,
// "Add to Queue" and "Start Queue". The helpers report failures through QTest; callers check
// QTest::currentTestFailed() after each one.

#include "core/queue/queue_manager.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/navigation/tabs/multi_audio_tab.h"
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "frontend_desktop/navigation/tabs/subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "support/file_dialog_choice.h"
#include "support/modal_answers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace road {

using namespace quillane;

// What the user types on the second subtitle page.
inline const QString SRT_LANGUAGE = QStringLiteral("German");
inline const QString SRT_TITLE = QStringLiteral("Signs");
inline const QString VIDEO_TITLE = QStringLiteral("Feature");

// Drags a file over a page's file field and lets it go.
inline void drop_file(BaseTab* page, const QString& path) {
    QWidget* target = page->input_entry->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY2(enter.isAccepted(), qPrintable(path));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

class UserRoad {
public:
    explicit UserRoad(MainWindow& window)
        : window(window), video(qobject_cast<VideoTab*>(window.tabs.at(Tabs::Video))),
          audio(qobject_cast<MultiAudioTab*>(window.tabs.at(Tabs::Audio))),
          subtitles(qobject_cast<MultiSubtitleTab*>(window.tabs.at(Tabs::Subtitles))),
          chapters(qobject_cast<ChapterTab*>(window.tabs.at(Tabs::Chapters))),
          output(qobject_cast<OutputTab*>(window.tabs.at(Tabs::Output))) {}

    bool has_pages() const { return video && audio && subtitles && chapters && output; }

    void show_page(Tabs tab) {
        window.nav->tab_button_group->button(static_cast<int>(tab) - 1)->click();
    }

    // Video page: the MP4 with everything its import dialog offers, and a title.
    void take_video(const QString& path) {
        show_page(Tabs::Video);
        ModalAnswers answers;
        answers.then([](QWidget* dialog) {
            auto* import = qobject_cast<TrackImportDialog*>(dialog);
            QVERIFY(import);
            // Every row starts ticked: both audio tracks, the subtitle and the chapters.
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        drop_file(video, path);
        if (QTest::currentTestFailed())
            return;
        // The video and the three imported tracks are each inspected once.
        wait_for_inspections(4);
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected(), 0);
        QTest::keyClicks(video->title_entry, VIDEO_TITLE);
    }

    // Subtitle page: a second track page through the plus tab, with an SRT file, a language, a
    // title and the Forced box.
    void add_srt_page(const QString& path) {
        show_page(Tabs::Subtitles);
        QTabWidget* tabs = subtitles->multi_track->tabs;
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->count() - 1).center());
        const QList<QWidget*> pages = subtitles->multi_track->get_all_tab_widgets();
        QCOMPARE(pages.size(), 2);
        auto* page = qobject_cast<SubtitleTab*>(pages[1]);
        QVERIFY(page);
        QCOMPARE(tabs->currentWidget(), page);
        drop_file(page, path);
        if (QTest::currentTestFailed())
            return;
        wait_for_inspections(1);
        const int language = page->lang_combo->findText(SRT_LANGUAGE);
        QVERIFY(language > 0);
        page->lang_combo->setCurrentIndex(language);
        page->title_combo->lineEdit()->clear();
        QTest::keyClicks(page->title_combo->lineEdit(), SRT_TITLE);
        QTest::mouseClick(page->forced_checkbox, Qt::LeftButton);
        QVERIFY(page->forced_checkbox->isChecked());
        QVERIFY(!page->default_checkbox->isChecked());
    }

    // Output page: the file chosen in the output dialog, added with "Reset Tabs on Add" on.
    void add_to_queue(const QString& output_path) {
        show_page(Tabs::Output);
        if (!output->reset_check_box->isChecked())
            QTest::mouseClick(output->reset_check_box, Qt::LeftButton);
        ModalAnswers answers;
        answers.then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            choose_file_in(files, output_path);
        });
        QTest::mouseClick(output->browse_button, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(output->output_field->toPlainText(), output_path);

        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);
        const size_t before = QueueManager::instance().get_all_jobs().size();
        QTest::mouseClick(output->add_button, Qt::LeftButton);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips[0][0].toString(), QStringLiteral("Job added to queue"));
        const std::vector<MuxJob> jobs = QueueManager::instance().get_all_jobs();
        QCOMPARE(jobs.size(), before + 1);
        job_id = jobs.back().job_id;
    }

    // The road up to a queued job: the video with everything it offers, an SRT file on a
    // second subtitle page, the output file, "Add to Queue".
    void queue_video_with_srt(const QString& video_path, const QString& srt_path,
                              const QString& output_path) {
        take_video(video_path);
        if (QTest::currentTestFailed())
            return;
        add_srt_page(srt_path);
        if (QTest::currentTestFailed())
            return;
        add_to_queue(output_path);
    }

    // The pages are back to their empty state, ready for the next job.
    void verify_pages_reset() {
        QVERIFY(!video->is_tab_ready());
        QVERIFY(video->title_entry->text().isEmpty());
        QCOMPARE(audio->multi_track->get_all_tab_widgets().size(), 1);
        QCOMPARE(subtitles->multi_track->get_all_tab_widgets().size(), 1);
        QVERIFY(audio->export_all_audio_states().empty());
        QVERIFY(subtitles->export_all_subtitle_states().empty());
        QVERIFY(chapters->chapter_editor->toPlainText().isEmpty());
        QVERIFY(output->output_field->toPlainText().isEmpty());
    }

    void run_queue(int timeout_ms) {
        QTest::mouseClick(output->start_button, Qt::LeftButton);
        QVERIFY(output->start_button->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(status() != JobStatus::QUEUED && status() != JobStatus::PROCESSING,
                                 timeout_ms);
        const MuxJob job = *QueueManager::instance().get_job(job_id);
        QVERIFY2(job.status == JobStatus::COMPLETED,
                 qPrintable(job.error_message.value_or(job_status_name(job.status))));
        QTRY_COMPARE(output->start_button->text(), QStringLiteral("Start Queue"));
    }

    JobStatus status() const { return QueueManager::instance().get_job(job_id)->status; }

    MainWindow& window;
    VideoTab* video;
    MultiAudioTab* audio;
    MultiSubtitleTab* subtitles;
    ChapterTab* chapters;
    OutputTab* output;
    QUuid job_id;

private:
    // Waits until `count` more inspections have ended and the window is usable again.
    void wait_for_inspections(int count) {
        QTRY_COMPARE_WITH_TIMEOUT(_ended.count(), _waited + count, 15000);
        _waited += count;
        QTRY_VERIFY(window.isEnabled());
    }

    QSignalSpy _ended{&GSigs(), &GlobalSignals::main_window_clear_status_tip};
    int _waited = 0;
};

} // namespace road
