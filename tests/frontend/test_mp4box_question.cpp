// Start Queue with no MP4Box to be found: one question (Locate MP4Box..., Settings, Cancel)
// instead of every queued job failing, and a located file taken only when it is MP4Box.
#include "core/config.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/output_tab.h"
#include "support/fake_scenario.h"
#include "support/file_dialog_choice.h"
#include "support/modal_answers.h"
#include "support/queued_job.h"
#include "support/scoped_path.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;

namespace {
// QStringLiteral builds its string at compile time, so QUILLANE_TEST_DATA has to expand to a
// string literal.
const QString kData = QStringLiteral(QUILLANE_TEST_DATA);

// Reads the settings file from disk rather than asking Conf(), so a path that was set but not
// saved does not show up here. A file that cannot be opened gives an empty string.
QString config_text() {
    QFile file(Conf().config_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The label must match exactly, dots included ("Locate MP4Box..."). Without a match the result is
// nullptr, which the caller checks before it clicks.
QAbstractButton* button_with_text(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}
} // namespace

// Each row runs on a fresh queue and page. The page is built with a reference to the queue, so the
// queue has to outlive it: _page is declared after _queue, and cleanup() resets the two in that
// order.
class TestMp4boxQuestion : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Nothing is put in here. As the PATH of a test it makes a search for MP4Box fail even on a
    // machine that has one installed.
    QTemporaryDir _empty_bin;
    std::unique_ptr<QueueManager> _queue;
    std::unique_ptr<OutputTab> _page;

    void use_scenario(const QByteArray& scenario) { use_fake_scenario(_tmp.path(), scenario); }

    // Either sign counts as started, so !started() demands both: the button is not checked and the
    // runner has no workers.
    bool started() const {
        return _page->start_button->isChecked() || _page->runner->has_workers();
    }

private slots:
    void initTestCase() {
        set_error_presenter([](const QString&, const QString&, QWidget*) {});
        // init() deletes queue.db in this directory. A failure here ends the run before any test,
        // so no queue outside the working directory is touched.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
    }
    void init() {
        // This comes before the QueueManager is built, so that jobs from an earlier row are not
        // there. On the first run there may be no file, and the failed removal is ignored.
        QFile::remove(QDir(CONFIG_DIR()).filePath("queue.db"));
        _queue = std::make_unique<QueueManager>();
        _page = std::make_unique<OutputTab>(nullptr, *_queue);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }
    void cleanup() {
        _page.reset();
        _queue.reset();
    }

    // The control case: the setting names a program that exists. No answer is prepared, so a
    // dialog of any kind would be counted by unexpected().
    void found_mp4box_starts_without_a_question() {
        use_scenario("transcript=" + QFile::encodeName(kData + "/mp4box/version.txt"));
        Conf().set_mp4box_path(QStringLiteral(FAKE_MP4BOX));
        const QUuid id = _queue->add_job(job_writing(_tmp.filePath("found.mp4")));
        ModalAnswers answers;
        _page->start_button->click();
        // Retries while the event loop runs, since the job is carried out after click() has
        // returned.
        QTRY_COMPARE(_queue->get_job(id)->status, JobStatus::COMPLETED);
        QCOMPARE(answers.unexpected(), 0);
    }

    // The columns also fix how many dialogs a row expects: one for Cancel and Settings, two when
    // the file dialog is cancelled or MP4Box is accepted, and three when the chosen program is
    // refused.
    void missing_mp4box_is_asked_for_once_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("chosen");      // in the file dialog; empty: cancelled
        QTest::addColumn<QByteArray>("scenario"); // how the chosen program answers -version
        QTest::addColumn<bool>("taken");
        const QByteArray version = "transcript=" + QFile::encodeName(kData + "/mp4box/version.txt");
        QTest::newRow("cancel") << "Cancel"
                                << "" << QByteArray() << false;
        QTest::newRow("settings") << "Settings"
                                  << "" << QByteArray() << false;
        QTest::newRow("locate, then cancel the file dialog") << "Locate MP4Box..."
                                                             << "" << QByteArray() << false;
        // This row and the next choose the same program. Only the scenario differs: with an empty
        // one the program prints nothing for -version and is refused, with the transcript it is
        // taken.
        QTest::newRow("locate a program that is not MP4Box")
            << "Locate MP4Box..." << FAKE_MP4BOX << QByteArray() << false;
        QTest::newRow("locate MP4Box") << "Locate MP4Box..." << FAKE_MP4BOX << version << true;
    }
    void missing_mp4box_is_asked_for_once() {
        QFETCH(QString, answer);
        QFETCH(QString, chosen);
        QFETCH(QByteArray, scenario);
        QFETCH(bool, taken);
        ScopedPath path(_empty_bin.path());
        use_scenario(scenario);
        // The directory "gone" is never created, so the stored path names no file. It is saved
        // too, so the file on disk starts with the stale path and the later check proves that it
        // was rewritten.
        const QString stored = _tmp.filePath(QStringLiteral("gone/MP4Box"));
        Conf().set_mp4box_path(stored);
        Conf().save();
        const QUuid first = _queue->add_job(job_writing(_tmp.filePath("first.mp4")));
        const QUuid second = _queue->add_job(job_writing(_tmp.filePath("second.mp4")));
        // The spies are connected before the click because the signals may be sent while the
        // dialogs are still open.
        QSignalSpy to_settings(&GSigs(), &GlobalSignals::switch_to_settings);
        QSignalSpy changed(&GSigs(), &GlobalSignals::mp4box_path_changed);
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);

        // Filled in by the handlers and compared after the click. A failed check inside a handler
        // returns from that handler only, not from the test.
        QString asked, refusal;
        ModalAnswers answers;
        // Handlers are queued in the order in which the dialogs appear: the question, then the
        // file dialog, then the refusal.
        answers.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            QVERIFY(!started()); // the button does not read as running while it asks
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            buttons.sort(); // the platform decides their order on screen
            asked = box->windowTitle() + '|' + box->text() + '|' + box->informativeText() + '|' +
                    buttons.join(',');
            QAbstractButton* pressed = button_with_text(box, answer);
            QVERIFY(pressed);
            pressed->click();
        });
        // Added for the Locate rows only, because all_used() would fail on an answer that no
        // dialog asked for.
        if (answer.startsWith(QLatin1String("Locate"))) {
            answers.then([&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                QCOMPARE(files->windowTitle(), QStringLiteral("Locate MP4Box"));
                if (chosen.isEmpty())
                    files->reject();
                else
                    choose_file_in(files, chosen);
            });
        }
        if (!chosen.isEmpty() && !taken) {
            answers.then([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QVERIFY(box);
                refusal = box->windowTitle() + '|' + box->text();
                box->accept();
            });
        }
        _page->start_button->click();
        // Checked without waiting: all the dialogs have to be finished by the time click()
        // returns.
        QVERIFY(answers.all_used());
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(asked,
                 QStringLiteral("MP4Box Not Found|The queue needs MP4Box, and MP4Box cannot be "
                                "found.|There is no file at \"%1\". Neither \"mp4box\" nor "
                                "\"MP4Box\" is on the PATH.\n\nLocate the MP4Box program of "
                                "GPAC, or set its path on the Settings page. The queue was not "
                                "started.|Cancel,Locate MP4Box...,Settings")
                     .arg(stored));
        QCOMPARE(to_settings.size(), answer == QLatin1String("Settings") ? 1 : 0);
        if (!chosen.isEmpty() && !taken) {
            QCOMPARE(refusal, QStringLiteral("Not MP4Box|\"%1\" printed nothing for -version; "
                                             "MP4Box prints its version.\n\nThe queue was not "
                                             "started. Choose the MP4Box program of GPAC.")
                                  .arg(chosen));
        }

        if (!taken) {
            QVERIFY(!started());
            QCOMPARE(_page->start_button->text(), QStringLiteral("Start Queue"));
            // Nothing ran: both jobs wait, none failed for want of MP4Box.
            QCOMPARE(_queue->get_job(first)->status, JobStatus::QUEUED);
            QCOMPARE(_queue->get_job(second)->status, JobStatus::QUEUED);
            // The stale path is not kept. In each row that is not taken the setting reads plain
            // "mp4box" afterwards, and no change is announced.
            QCOMPARE(Conf().mp4box_path(), QStringLiteral("mp4box"));
            QCOMPARE(changed.size(), 0);
            return;
        }
        // Waiting for the second job is enough when the queue runs in order. The first is then
        // compared at once and must be complete already.
        QTRY_COMPARE(_queue->get_job(second)->status, JobStatus::COMPLETED);
        QCOMPARE(_queue->get_job(first)->status, JobStatus::COMPLETED);
        QCOMPARE(Conf().mp4box_path(), chosen);
        QVERIFY2(config_text().contains(QStringLiteral("mp4box_path = \"%1\"").arg(chosen)),
                 qPrintable(config_text()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toString(), chosen);
        // Guards the index below. Only the first tip is compared, and its version text belongs to
        // the transcript that the fake program plays back.
        QVERIFY(!tips.isEmpty());
        QCOMPARE(tips[0][0].toString(),
                 QStringLiteral("Using MP4Box - GPAC version 26.08-DEV-rev27-gd34570e3d-master"));
    }
};

int main(int argc, char* argv[]) {
    // Settings, queue and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // Set before the application is built, so that its construction already sees this directory.
    // As the first local, work is destroyed last and the directory outlives both app and test.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestMp4boxQuestion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mp4box_question.moc"
