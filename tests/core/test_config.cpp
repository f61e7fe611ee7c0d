/*
 * Exercises Config through real files on disk: a test writes TOML text or leaves the file absent,
 * builds a Config on that path, then checks both the values it reports and the bytes it leaves
 * behind. Plain setters change only the values in memory until save() runs, while adding or
 * removing a preset title saves at once and so also writes any pending changes. Disk contents are
 * therefore checked either with read_file, for exact text, or through a second Config on the same
 * path, for what a later start would load. Each test that touches the disk works in its own
 * temporary folder, so none depends on another's files.
 */
#include "core/config.h"

#include "support/scoped_path.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
void make_executable(const QString& path) {
    write_file(path, "#!/bin/sh\n");
    // setPermissions replaces the whole permission set, so the execute bit is OR-ed into the
    // current one to keep the file readable and writable. The file has to exist first, which is
    // why the write comes before this.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data isn't a test itself: it fills the table for the slot with the same base name, which then
// runs once per row. Column names and types must match the QFETCH calls.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void missing_file_means_defaults_until_the_first_save() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("nested/dir/config.toml");
        Config conf(path);
        // Building the Config already creates the missing parent folders, but not the file.
        QVERIFY(QDir(tmp.filePath("nested/dir")).exists());
        QCOMPARE(conf.log_level(), LogLevel::INFO);
        QCOMPARE(conf.theme(), QStringLiteral("Auto"));
        QCOMPARE(conf.output_add_and_clear(), true);
        QCOMPARE(conf.audio_preset_titles(), QStringList());
        QCOMPARE(conf.version(), QStringLiteral("2.1.2"));
        // Has to come before save(): it shows that loading and reading defaults leave no file
        // behind.
        QVERIFY(!QFile::exists(path));
        conf.save();
        const QByteArray text = read_file(path);
        QVERIFY(text.startsWith("# Quillane Configuration\n\n[general]\nconfig_version = 1\n"));
        QVERIFY(text.contains("\n[output]\nadd_and_clear = true\n"));
    }

    void hand_written_file_survives_a_save() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("config.toml");
        // The uneven spacing, single quotes, trailing comments and unknown [extra] section are
        // deliberate. A writer that rebuilt the document from parsed values would normalise or
        // drop them, and the exact comparison below would fail.
        const QByteArray original = "# my settings, do not lose\n"
                                    "\n"
                                    "[general]   # main part\n"
                                    "  config_version=1\n"
                                    "theme   =   'Light'    # I like it bright\n"
                                    "log_level = \"debug\"\n"
                                    "\n"
                                    "# the output page\n"
                                    "[output]\n"
                                    "add_and_clear = false\n"
                                    "\n"
                                    "[extra]\n"
                                    "kept = [ 1,2 ,3 ]\n";
        write_file(path, original);
        Config conf(path);
        QCOMPARE(conf.theme(), QStringLiteral("Light"));
        QCOMPARE(conf.log_level(), LogLevel::DEBUG);
        QCOMPARE(conf.output_add_and_clear(), false);
        // These three setters cover replacing a value before a trailing comment, replacing a plain
        // one and adding a key that was absent. Nothing calls save(); the preset title added
        // afterwards writes them all.
        conf.set_theme("Dark");
        conf.set_log_level(LogLevel::WARNING);
        conf.set_mp4box_path("/opt/gpac/MP4Box");
        QVERIFY(conf.add_subtitle_preset_title("Forced"));
        // Only the touched values differ from the original. New strings are written in double
        // quotes, the level takes its capitalised spelling, mp4box_path lands after the last key
        // of [general] and before the blank line, and the missing [subtitle] section is appended
        // at the end after a blank line.
        QCOMPARE(read_file(path), QByteArray("# my settings, do not lose\n"
                                             "\n"
                                             "[general]   # main part\n"
                                             "  config_version=1\n"
                                             "theme   =   \"Dark\"    # I like it bright\n"
                                             "log_level = \"Warning\"\n"
                                             "mp4box_path = \"/opt/gpac/MP4Box\"\n"
                                             "\n"
                                             "# the output page\n"
                                             "[output]\n"
                                             "add_and_clear = false\n"
                                             "\n"
                                             "[extra]\n"
                                             "kept = [ 1,2 ,3 ]\n"
                                             "\n"
                                             "[subtitle]\n"
                                             "preset_titles = [\"Forced\"]\n"));
        Config again(path);
        QCOMPARE(again.theme(), QStringLiteral("Dark"));
        QCOMPARE(again.log_level(), LogLevel::WARNING);
        QCOMPARE(again.subtitle_preset_titles(), QStringList{"Forced"});
    }

    // Covers the two reasons a file is set aside. Readable TOML with another version is named
    // after that version, with a missing or non-integer one counted as 0; text that can't be
    // parsed gets "invalid" instead.
    void unusable_files_are_moved_aside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("backup");
        QTest::newRow("version 2") << QByteArray("[general]\nconfig_version = 2\ntheme = 'Dark'\n")
                                   << QStringList() << "config.toml.v2.bak";
        QTest::newRow("no version")
            << QByteArray("[general]\ntheme = 'Dark'\n") << QStringList() << "config.toml.v0.bak";
        QTest::newRow("version as text") << QByteArray("[general]\nconfig_version = '1'\n")
                                         << QStringList() << "config.toml.v0.bak";
        // Both config.toml.v0.bak and config.toml.v0.bak.1 exist, so the numbering has to go on to
        // .2.
        QTest::newRow("backup name taken twice")
            << QByteArray("theme = 1\n")
            << QStringList{"config.toml.v0.bak", "config.toml.v0.bak.1"} << "config.toml.v0.bak.2";
        QTest::newRow("not TOML") << QByteArray("[general\ntheme = 'Dark'\n") << QStringList()
                                  << "config.toml.invalid.bak";
        // The byte FF can never occur in UTF-8, so this is rejected as invalid although its
        // version line is right.
        QTest::newRow("not UTF-8")
            << QByteArray("[general]\nconfig_version = 1\ntheme = '\xFF'\n")
            << QStringList{"config.toml.invalid.bak"} << "config.toml.invalid.bak.1";
    }
    void unusable_files_are_moved_aside() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, taken);
        QFETCH(QString, backup);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        // Earlier backups must be in place before the Config is built, because the constructor
        // does the moving.
        for (const QString& name : taken)
            write_file(dir.filePath(name), "earlier backup");
        write_file(dir.filePath("config.toml"), content);
        Config conf(dir.filePath("config.toml"));
        QVERIFY(!QFile::exists(dir.filePath("config.toml")));
        QCOMPARE(read_file(dir.filePath(backup)), content);
        // An older backup must never be overwritten, so its text is compared as well.
        for (const QString& name : taken)
            QCOMPARE(read_file(dir.filePath(name)), QByteArray("earlier backup"));
        // Several rows set a theme of 'Dark'; getting Auto shows that nothing is carried over from
        // the file set aside.
        QCOMPARE(conf.theme(), QStringLiteral("Auto"));
        // Only a broken file is worth telling the user about; another version is expected.
        QCOMPARE(conf.load_problem().has_value(), backup.contains(QStringLiteral("invalid")));
        if (conf.load_problem())
            QVERIFY(conf.load_problem()->contains(backup));
        conf.save();
        // Saving afterwards writes a fresh default document under the original name, with no trace
        // of the old content.
        QCOMPARE(read_file(dir.filePath("config.toml")), Config::default_document());
    }

    // Level names match in any letter case but only as a whole word, so 'warn' falls back to INFO
    // just as the number 10 does.
    void log_level_reading_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<LogLevel>("level");
        QTest::newRow("warning") << QByteArray("'warning'") << LogLevel::WARNING;
        QTest::newRow("WARNING") << QByteArray("'WARNING'") << LogLevel::WARNING;
        QTest::newRow("Warning") << QByteArray("'Warning'") << LogLevel::WARNING;
        QTest::newRow("warn") << QByteArray("'warn'") << LogLevel::INFO;
        QTest::newRow("Critical") << QByteArray("'Critical'") << LogLevel::CRITICAL;
        QTest::newRow("number") << QByteArray("10") << LogLevel::INFO;
    }
    void log_level_reading() {
        QFETCH(QByteArray, value);
        QFETCH(LogLevel, level);
        QTemporaryDir tmp;
        write_file(tmp.filePath("config.toml"),
                   "[general]\nconfig_version = 1\nlog_level = " + value + "\n");
        QCOMPARE(Config(tmp.filePath("config.toml")).log_level(), level);
    }

    // Jobs at once: a whole number from 1 to the number of cores; anything else is not a reason
    // to run more MP4Box processes than the machine has cores, or none.
    void jobs_at_once_reading_data() {
        // The upper limit depends on the machine running the test, so the expected counts are
        // computed here and not written as constants.
        const int cores = Config::max_jobs_at_once();
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("absent") << QByteArray() << 1;
        QTest::newRow("one") << QByteArray("jobs_at_once = 1") << 1;
        QTest::newRow("the cores") << "jobs_at_once = " + QByteArray::number(cores) << cores;
        QTest::newRow("more than the cores") << QByteArray("jobs_at_once = 4096") << cores;
        QTest::newRow("zero") << QByteArray("jobs_at_once = 0") << 1;
        QTest::newRow("negative") << QByteArray("jobs_at_once = -2") << 1;
        QTest::newRow("a fraction") << QByteArray("jobs_at_once = 1.5") << 1;
        QTest::newRow("text") << QByteArray("jobs_at_once = '2'") << 1;
    }
    void jobs_at_once_reading() {
        QFETCH(QByteArray, value);
        QFETCH(int, count);
        QTemporaryDir tmp;
        // For the "absent" row the value is empty, which leaves [output] with just a blank line.
        write_file(tmp.filePath("config.toml"),
                   "[general]\nconfig_version = 1\n[output]\n" + value + "\n");
        QCOMPARE(Config(tmp.filePath("config.toml")).output_jobs_at_once(), count);
    }

    void jobs_at_once_is_stored_with_its_comment() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("config.toml");
        Config conf(path);
        conf.set_output_jobs_at_once(4096);
        conf.save();
        const QByteArray text = read_file(path);
        QVERIFY(text.contains("# How many queued jobs run at the same time"));
        // The closing line break matters: with 4 cores, "jobs_at_once = 4" would also match an
        // unclamped 4096. Checking the text is needed too, since reading clamps as well and would
        // hide a stored 4096.
        QVERIFY(text.contains("\njobs_at_once = " + QByteArray::number(Config::max_jobs_at_once()) +
                              "\n"));
        QCOMPARE(Config(path).output_jobs_at_once(), Config::max_jobs_at_once());
    }

    // A wrong type affects only its own key and the file stays in use. A list is filtered item by
    // item, so ['Forced', 2, 'SDH'] loses just the 2, while a plain text where a list belongs
    // reads as an empty list.
    void values_of_unexpected_types_read_as_defaults() {
        QTemporaryDir tmp;
        write_file(tmp.filePath("config.toml"),
                   "[general]\nconfig_version = 1\ntheme = 3\n"
                   "[output]\nadd_and_clear = 'no'\n"
                   "[audio]\npreset_titles = 'Commentary'\n"
                   "[subtitle]\npreset_titles = ['Forced', 2, 'SDH']\n");
        Config conf(tmp.filePath("config.toml"));
        QCOMPARE(conf.theme(), QStringLiteral("Auto"));
        QCOMPARE(conf.output_add_and_clear(), true);
        QCOMPARE(conf.audio_preset_titles(), QStringList());
        QCOMPARE(conf.subtitle_preset_titles(), (QStringList{"Forced", "SDH"}));
        QVERIFY(conf.add_audio_preset_title("Commentary")); // replaces the text with a list
        QCOMPARE(Config(tmp.filePath("config.toml")).audio_preset_titles(),
                 QStringList{"Commentary"});
    }

    // Titles are compared exactly and stored untrimmed: "commentary" is distinct from
    // "Commentary", and " Stereo " can't be removed as "Stereo". Blank titles and duplicates are
    // refused with false.
    void preset_title_edits() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("config.toml");
        Config conf(path);
        QVERIFY(!conf.add_audio_preset_title("   "));
        QVERIFY(!conf.add_audio_preset_title(""));
        QVERIFY(!QFile::exists(path)); // refusals never save
        QVERIFY(conf.add_audio_preset_title("Commentary"));
        QVERIFY(!conf.add_audio_preset_title("Commentary"));
        QVERIFY(conf.add_audio_preset_title("commentary"));
        QVERIFY(conf.add_audio_preset_title(" Stereo "));
        QCOMPARE(Config(path).audio_preset_titles(),
                 (QStringList{"Commentary", "commentary", " Stereo "}));

        // Snapshot taken so that the two failed removals can be shown to leave the file byte for
        // byte the same.
        const QByteArray saved = read_file(path);
        QVERIFY(!conf.remove_subtitle_preset_title("Forced"));
        QVERIFY(!conf.remove_audio_preset_title("Stereo"));
        QCOMPARE(read_file(path), saved);
        QVERIFY(conf.remove_audio_preset_title("Commentary"));
        QCOMPARE(Config(path).audio_preset_titles(), (QStringList{"commentary", " Stereo "}));
        QVERIFY(read_file(path).contains(
            "\n[audio]\npreset_titles = [\"commentary\", \" Stereo \"]\n"));
    }

    void mp4box_path_search() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(dir.mkpath("lower") && dir.mkpath("upper") && dir.mkpath("none"));
        make_executable(dir.filePath("lower/mp4box"));
        make_executable(dir.filePath("upper/MP4Box"));
        make_executable(dir.filePath("kept"));
        const QString path = dir.filePath("config.toml");
        {
            // With no program to be found, the bare name "mp4box" is returned while the stored
            // setting stays empty. A configured path is used as long as the file exists, whatever
            // its name; "gone" was never created, so the lookup falls back to the bare name again.
            ScopedPath on_path(dir.filePath("none"));
            Config conf(path);
            QCOMPARE(conf.mp4box_path(), QStringLiteral("mp4box"));
            QVERIFY(conf.get("general", "mp4box_path") == TomlValue(QString()));
            conf.set_mp4box_path(dir.filePath("kept"));
            QCOMPARE(conf.mp4box_path(), dir.filePath("kept"));
            conf.set_mp4box_path(dir.filePath("gone"));
            QCOMPARE(conf.mp4box_path(), QStringLiteral("mp4box"));
        }
        {
            ScopedPath on_path(dir.filePath("upper"));
            Config conf(path);
            QCOMPARE(conf.mp4box_path(), dir.filePath("upper/MP4Box"));
        }
        {
            // The folder holding MP4Box is listed first, yet the other one wins: the order of
            // names counts before the order of folders.
            ScopedPath on_path(dir.filePath("upper") + ':' + dir.filePath("lower"));
            Config conf(path);
            QCOMPARE(conf.mp4box_path(), dir.filePath("lower/mp4box")); // "mp4box" is asked first
            QVERIFY(conf.get("general", "mp4box_path") == TomlValue(dir.filePath("lower/mp4box")));
            QVERIFY(!QFile::exists(path)); // found paths are remembered in memory only
        }
    }

    void failed_save_reports_and_keeps_the_values() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("config.toml");
        Config conf(path);
        conf.set_theme("Dark");
        // The folder is made only after the Config is built, so loading sees no file and just the
        // save runs into it.
        QVERIFY(QDir(tmp.path()).mkpath("config.toml")); // a folder in the way
        QVERIFY_THROWS_EXCEPTION(QuillaneError, conf.save());
        // A failed save must not roll back the change held in memory.
        QCOMPARE(conf.theme(), QStringLiteral("Dark"));
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
