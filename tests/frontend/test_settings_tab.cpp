/*
 * Drives the settings page with clicks and edits on its widgets and checks the outcome in the
 * widgets, in the Conf() object and in the text of the config file. main moves the process into a
 * temporary folder before the application exists, and init puts the stored settings back before
 * each test. Conf(), GSigs(), color_scheme() and g_errors are shared by the tests, so a test first
 * stores the values it wants shown and only then builds its page. Dialogs are answered by
 * callbacks queued before the click that opens them, and outside programs are replaced through
 * PATH and scenario files.
 */
#include "core/config.h"
#include "core/logger.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/application.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/about_tab.h"
#include "frontend_desktop/navigation/tabs/general_settings_tab.h"
#include "frontend_desktop/navigation/tabs/settings_tab.h"
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/custom_combo_box.h"
#include "frontend_desktop/widgets/preset_title_editor.h"
#include "support/fake_scenario.h"
#include "support/file_dialog_choice.h"
#include "support/modal_answers.h"
#include "support/scoped_path.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quillane;

namespace {
const QString GENERAL = QStringLiteral("general");

// Reads the file afresh on each call, so a check sees what reached the disk and not what Conf()
// holds. A file that cannot be opened gives an empty string, which makes a contains check fail.
QString config_text() {
    QFile file(Conf().config_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Filled by the presenter that initTestCase installs and emptied by init, so a count covers the
// current test only.
QList<QString> g_errors;

// Ends with a line break so that version_of_the_mp4box_in_use can append start_delay_ms=300 as a
// line of its own.
const QByteArray VERSION_SCENARIO =
    "transcript=" + QByteArray(QUILLANE_TEST_DATA) + "/mp4box/version.txt\n";
// What the version label shows once the fake program has replayed the transcript above; the two
// have to change together.
const QString FAKE_VERSION =
    QStringLiteral("MP4Box - GPAC version 26.08-DEV-rev27-gd34570e3d-master");
} // namespace

// Qt Test finds the private slots by name: initTestCase runs once, init before each test and each
// data row, and a slot ending in _data fills the table for its namesake.
class TestSettingsTab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Reports titled QtError are left out, so failed_save_is_reported_and_tells_no_page can
        // expect exactly one entry.
        set_error_presenter([](const QString& title, const QString& report, QWidget*) {
            if (title != QLatin1String("QtError"))
                g_errors << report;
        });
        // The tests overwrite and even delete the config file. A failure here keeps Qt Test from
        // running them on a config outside the working folder.
        QVERIFY(CONFIG_DIR().startsWith(QDir::currentPath()));
    }

    // Every test starts from a stored file with the untouched defaults and the system's scheme.
    void init() {
        Config& conf = Conf();
        // Stored in capitals while the page shows "Info", so
        // save_untouched_writes_what_the_page_shows can tell from the file that Save rewrote the
        // value.
        conf.set(GENERAL, QStringLiteral("log_level"), QStringLiteral("INFO"));
        conf.set_theme(QStringLiteral("Auto"));
        conf.set_mp4box_path(QString());
        conf.set_audio_preset_titles({});
        conf.set_subtitle_preset_titles({});
        conf.set_output_jobs_at_once(1);
        // The file has to match as well: browse_for_mp4box looks for the empty mp4box_path written
        // here to show that browsing alone saves nothing.
        conf.save();
        // A scheme set by an earlier test would otherwise still be in force, as color_scheme() is
        // shared.
        color_scheme().unset();
        g_errors.clear();
    }

    void page_holds_general_and_about() {
        SettingsTab page;
        QCOMPARE(page.objectName(), QStringLiteral("SettingsTab"));
        QCOMPARE(page.tab_widget->count(), 2);
        QCOMPARE(page.tab_widget->tabText(0), QStringLiteral("General"));
        QCOMPARE(page.tab_widget->tabText(1), QStringLiteral("About"));
        QCOMPARE(page.general_tab->log_level_combo->currentText(), QStringLiteral("Info"));

        const QString about = page.about_tab->about_label->text();
        QVERIFY(about.contains(QStringLiteral("<h2 align=\"center\">Quillane</h2>")));
        // The version is spelled out, so this line has to follow the program's version.
        QVERIFY(about.contains(QStringLiteral("<b>Version:</b> 2.1.2<br>")));
        // The pattern stops after http, so links with http and https both count.
        QCOMPARE(about.count(QStringLiteral("<a href=\"http")), 2);
        QVERIFY(page.about_tab->about_label->openExternalLinks());
    }

    void stored_theme_is_shown_without_applying_it_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Dark") << "Dark"
                              << "Dark";
        QTest::newRow("Light") << "Light"
                               << "Light";
        // A name that matches no scheme falls back to Auto.
        QTest::newRow("unknown name") << "Sepia"
                                      << "Auto";
        // Written by hand: read in any letter case, at start and here, and saved canonically.
        QTest::newRow("dark in small letters") << "dark"
                                               << "Dark";
        QTest::newRow("light in small letters") << "light"
                                                << "Light";
        QTest::newRow("auto in capitals") << "AUTO"
                                          << "Auto";
    }
    void stored_theme_is_shown_without_applying_it() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Conf().set_theme(stored);
        GeneralSettingsTab page;
        QCOMPARE(page.theme_combo->currentText(), shown);
        // Offscreen, the system's scheme is light: building the page applied nothing.
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Light);

        // True for rows that differ in letter case at most, such as "dark" and "Dark". "Sepia"
        // against "Auto" is skipped, as there the stored name is not the one shown.
        if (stored.compare(shown, Qt::CaseInsensitive) == 0) {
            // What the start applies is what the page shows.
            apply_theme(stored);
            QCOMPARE(color_scheme().current(),
                     shown == "Dark" ? ColorScheme::Scheme::Dark : ColorScheme::Scheme::Light);
            color_scheme().unset();
        }
        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        // Save writes the name from the combo box: a stored "AUTO" becomes "Auto", and "Sepia" is
        // replaced by "Auto".
        QVERIFY(config_text().contains(QStringLiteral("theme = \"%1\"\n").arg(shown)));
    }

    void picked_theme_applies_at_once_and_is_saved_only_on_save() {
        Conf().set_theme(QStringLiteral("Dark"));
        Conf().save();
        GeneralSettingsTab page;
        QCOMPARE(page.theme_combo->currentText(), QStringLiteral("Dark"));
        // Building the page applies nothing, so the dark scheme is set by hand. Without it the
        // scheme would already be light, and the check after picking Auto would pass even if the
        // pick did nothing.
        color_scheme().set(ColorScheme::Scheme::Dark);

        page.theme_combo->setCurrentIndex(page.theme_combo->findText(QStringLiteral("Auto")));
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Light);
        // Auto and Light both give the light scheme here. Picking Dark between them makes each of
        // the three picks a visible change.
        page.theme_combo->setCurrentIndex(page.theme_combo->findText(QStringLiteral("Dark")));
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Dark);
        page.theme_combo->setCurrentIndex(page.theme_combo->findText(QStringLiteral("Light")));
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Light);
        // Still the value saved at the top of the test, after three picks.
        QVERIFY(config_text().contains(QStringLiteral("theme = \"Dark\"")));

        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        QVERIFY(config_text().contains(QStringLiteral("theme = \"Light\"")));
    }

    void save_untouched_writes_what_the_page_shows() {
        QTemporaryDir empty_bin;
        // PATH holds nothing but an empty folder, so no installed program can be found and the
        // field shows the bare name mp4box.
        ScopedPath path(empty_bin.path());
        Conf().set_theme(QStringLiteral("Sepia"));
        GeneralSettingsTab page;
        QCOMPARE(page.mp4box_line_edit->text(), QStringLiteral("mp4box"));
        QSignalSpy updated(&GSigs(), &GlobalSignals::preset_titles_updated);
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);

        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        const QString text = config_text();
        QVERIFY2(text.contains(QStringLiteral("log_level = \"Info\"\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("theme = \"Auto\"\n")));
        QVERIFY(text.contains(QStringLiteral("mp4box_path = \"mp4box\"\n")));
        QCOMPARE(updated.size(), 1);
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips.first(), QVariantList({QStringLiteral("Settings saved successfully"), 2000}));
    }

    void edits_are_stored_on_save_without_changing_the_log_level() {
        GeneralSettingsTab page;
        // Taken before the edit, to be compared after Save: the new level goes to Conf() and the
        // file, while the running logger keeps its own.
        const LogLevel running = LOG().log_level();
        page.log_level_combo->setCurrentIndex(page.log_level_combo->findText("Critical"));
        page.audio_titles_editor->set_titles({QStringLiteral("Commentary")});
        page.subtitle_titles_editor->set_titles({QStringLiteral("SDH"), QStringLiteral("Forced")});
        QVERIFY(Conf().audio_preset_titles().isEmpty());

        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        QCOMPARE(Conf().log_level(), LogLevel::CRITICAL);
        QCOMPARE(Conf().audio_preset_titles(), QStringList{QStringLiteral("Commentary")});
        QCOMPARE(Conf().subtitle_preset_titles(),
                 QStringList({QStringLiteral("SDH"), QStringLiteral("Forced")}));
        QVERIFY(config_text().contains(QStringLiteral("log_level = \"Critical\"")));
        QCOMPARE(LOG().log_level(), running);
    }

    // Jobs at once: shown from the file, offered from 1 to the number of cores, stored on Save.
    void jobs_at_once_is_shown_and_saved() {
        // On a machine with one core this is 1, and the later setValue(1) changes nothing; the
        // checks hold there too.
        const int cores = Config::max_jobs_at_once();
        Conf().set_output_jobs_at_once(cores);
        GeneralSettingsTab page;
        QCOMPARE(page.jobs_at_once_spin->value(), cores);
        QCOMPARE(page.jobs_at_once_spin->minimum(), 1);
        QCOMPARE(page.jobs_at_once_spin->maximum(), cores);
        page.jobs_at_once_spin->setValue(1);
        QCOMPARE(Conf().output_jobs_at_once(), cores); // nothing stored before Save
        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        QCOMPARE(Conf().output_jobs_at_once(), 1);
        // The leading line break ties the key to the start of a line, so a longer key with the
        // same ending would not match.
        QVERIFY(config_text().contains(QStringLiteral("\njobs_at_once = 1\n")));
    }

    void failed_save_is_reported_and_tells_no_page() {
        GeneralSettingsTab page;
        const QString config_path = Conf().config_path();
        // The file saved by init has to go before a folder can take its name.
        QVERIFY(QFile::remove(config_path));
        QVERIFY(QDir().mkdir(config_path)); // a folder in the way: the file cannot be replaced
        QSignalSpy updated(&GSigs(), &GlobalSignals::preset_titles_updated);
        page.audio_titles_editor->set_titles({QStringLiteral("Commentary")});

        QTest::mouseClick(page.save_btn, Qt::LeftButton);
        // Done ahead of the comparisons, so that a failing one does not leave the folder in the
        // way of the next save in init. rmdir removes only an empty folder, so it also shows that
        // the failed save left nothing inside.
        QVERIFY(QDir().rmdir(config_path));
        QCOMPARE(g_errors.size(), 1);
        QVERIFY(g_errors.first().contains(QStringLiteral("Cannot save the settings")));
        QCOMPARE(updated.size(), 0);
        // The new titles stay in Conf() although writing failed; only the file and the signal to
        // other pages are held back.
        QCOMPARE(Conf().audio_preset_titles(), QStringList{QStringLiteral("Commentary")});
    }

    void preset_saved_elsewhere_replaces_unsaved_edits() {
        GeneralSettingsTab page;
        page.audio_titles_editor->set_titles({QStringLiteral("Unsaved")});
        page.subtitle_titles_editor->set_titles({QStringLiteral("Unsaved too")});
        QSignalSpy tips(&GSigs(), &GlobalSignals::main_window_update_status_tip);

        // What an audio page does when a title is saved from its title menu.
        QVERIFY(Conf().add_audio_preset_title(QStringLiteral("Commentary")));
        // Makes both editors reload from Conf(). Only an audio title was added, yet the unsaved
        // subtitle title is dropped too and that list ends up empty.
        emit GSigs().preset_titles_updated();
        QCOMPARE(page.audio_titles_editor->get_titles(), QStringList{"Commentary"});
        QCOMPARE(page.subtitle_titles_editor->get_titles(), QStringList());
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips.first(), QVariantList({QStringLiteral("Settings saved successfully"), 2000}));
    }

    void browse_for_mp4box_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("cancel") << false;
        QTest::newRow("choose") << true;
    }
    void browse_for_mp4box() {
        QFETCH(bool, choose);
        QTemporaryDir bin;
        const QString chosen = bin.filePath(QStringLiteral("MP4Box-2.4"));
        // Creates an empty file for the dialog to pick; the temporary QFile closes it at the end
        // of the statement.
        QFile(chosen).open(QIODevice::WriteOnly);
        GeneralSettingsTab page;
        const QString before = page.mp4box_line_edit->text();
        QString seen;
        ModalAnswers answers;
        // Queued before the click, because the click does not return until the modal dialog is
        // closed. The callback only collects the title and filters in seen, which is compared
        // afterwards.
        answers.then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            seen = files->windowTitle() + QLatin1Char('|') + files->nameFilters().join(';');
            if (choose) {
                choose_file_in(files, chosen);
            } else {
                files->reject();
            }
        });
        QTest::mouseClick(page.mp4box_browse_btn, Qt::LeftButton);
        QVERIFY(answers.all_used());
#ifdef Q_OS_WIN
        QCOMPARE(seen, "Select MP4Box Executable|Mp4Box (mp4box*.exe);All Files (*)");
#else
        QCOMPARE(seen, "Select MP4Box Executable|Mp4Box (mp4box*);All Files (*)");
#endif
        QCOMPARE(page.mp4box_line_edit->text(), choose ? chosen : before);
        // Choosing a file changes the line edit only; the file keeps the empty path from init
        // until Save.
        QVERIFY(config_text().contains(QStringLiteral("mp4box_path = \"\"")));
    }

    void version_of_the_mp4box_in_use_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("shown"); // the start of the label's text
        QTest::newRow("MP4Box") << FAKE_MP4BOX << VERSION_SCENARIO << FAKE_VERSION;
        QTest::newRow("not found")
            << "" << QByteArray() << "No program named \"mp4box\" is on the PATH.";
        // The same fake program without a transcript prints nothing, which is how a program other
        // than MP4Box is played.
        QTest::newRow("not MP4Box")
            << FAKE_MP4BOX << QByteArray()
            << QStringLiteral("\"%1\" printed nothing for -version").arg(FAKE_MP4BOX);
    }
    void version_of_the_mp4box_in_use() {
        QFETCH(QString, stored);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, shown);
        QTemporaryDir bin;
        ScopedPath path(bin.path());
        // Slow to answer: the page is built, and usable, before the answer is in.
        use_fake_scenario(bin.path(), scenario + "start_delay_ms=300\n");
        Conf().set_mp4box_path(stored);
        GeneralSettingsTab page;
        page.show(); // read when the page is seen, not at every start
        // Holds for the "not found" row too: even a missing program is reported later and not from
        // within show().
        QCOMPARE(page.mp4box_version_label->text(), QStringLiteral("Checking MP4Box..."));
        QTRY_VERIFY2(page.mp4box_version_label->text().startsWith(shown),
                     qPrintable(page.mp4box_version_label->text()));
    }

    void browsed_or_located_mp4box_shows_its_version() {
        QTemporaryDir bin;
        ScopedPath path(bin.path());
        use_fake_scenario(bin.path(), VERSION_SCENARIO);
        GeneralSettingsTab page;
        page.show();
        // Waits for the first check to end, so that the texts seen later come from the browsed and
        // located paths.
        QTRY_VERIFY(page.mp4box_version_label->text().startsWith(QStringLiteral("No program")));
        ModalAnswers answers;
        answers.then([](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            choose_file_in(files, QStringLiteral(FAKE_MP4BOX));
        });
        QTest::mouseClick(page.mp4box_browse_btn, Qt::LeftButton);
        QVERIFY(answers.all_used());
        QCOMPARE(page.mp4box_line_edit->text(), QStringLiteral(FAKE_MP4BOX));
        QTRY_COMPARE(page.mp4box_version_label->text(), FAKE_VERSION);

        // Located when the queue was started: the page follows.
        const QString located = bin.filePath(QStringLiteral("MP4Box"));
        // No file exists at this path, so the label can reach the expected text only if the page
        // checked the new path.
        emit GSigs().mp4box_path_changed(located);
        QCOMPARE(page.mp4box_line_edit->text(), located);
        QTRY_COMPARE(page.mp4box_version_label->text(),
                     QStringLiteral("There is no file at \"%1\".").arg(located));
    }

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    void log_folder_button_creates_and_opens_the_folder() {
        QTemporaryDir bin;
        const QString marker = bin.filePath(QStringLiteral("opened.txt"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes its first argument to the marker file. arg() replaces %1 with the marker's path
        // and leaves %s for printf, which adds no line break, so the content can be compared with
        // the folder's path exactly.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With only this folder on PATH, the script is found in place of the system's xdg-open. It
        // still runs, as its first line names /bin/sh by full path.
        ScopedPath path(bin.path());

        const QString logs = QDir(RUNTIME_DIR()).filePath(QStringLiteral("logs"));
        // Removed first, so that the later isDir check proves the button created it. A folder that
        // does not exist counts as success.
        QVERIFY(QDir(logs).removeRecursively());
        GeneralSettingsTab page;
        QCOMPARE(page.log_level_open_dir_btn->toolTip(), QStringLiteral("Open Log Directory"));
        QTest::mouseClick(page.log_level_open_dir_btn, Qt::LeftButton);
        QVERIFY(QFileInfo(logs).isDir());
        // The opener runs detached.
        const auto opened = [&marker] {
            QFile file(marker);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Calls opened() again on each try, so a marker that is missing or only partly written
        // leads to another attempt and not to a failure.
        QTRY_COMPARE(opened(), logs);
    }
#endif

    void cleanupTestCase() {
        color_scheme().unset();
    }
};

int main(int argc, char* argv[]) {
    // Settings and logs of this run go to a directory of its own.
    QTemporaryDir work;
    // Has to come before the application is built, so that nothing it sets up uses the folder the
    // test was started from. The folder outlives the application, since locals are destroyed in
    // reverse order.
    QDir::setCurrent(work.path());
    QuillaneApplication app(argc, argv);
    TestSettingsTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_tab.moc"
