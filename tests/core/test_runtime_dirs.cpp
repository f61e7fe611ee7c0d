/*
 * Checks which runtime, config, log and state folders are chosen for installed and development
 * runs. The tests of compute_runtime_dirs and log_directory work in temporary folders and pass the
 * user's folder as a callback, so the outcome does not depend on the real home folder. A method
 * ending in _data supplies rows, and Qt Test runs the method of the same name once per row, with
 * QFETCH reading the columns by name. user_state_directory takes no argument, so its test sets
 * XDG_STATE_HOME around the call instead.
 */
#include "core/settings/runtime_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

class TestRuntimeDirs : public QObject {
    Q_OBJECT
private slots:
    void installed_run_portable_mode_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("portable");
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        // Letter case does not matter for an accepted word: "TRUE" and "Yes" both switch portable
        // mode on.
        QTest::newRow("Yes") << QByteArray("Yes") << true;
        QTest::newRow("1") << QByteArray("1") << true;
        // Other common spellings of yes do not count, so "on", "y" and "2" leave an installed run
        // with the user's folder.
        QTest::newRow("on") << QByteArray("on") << false;
        QTest::newRow("y") << QByteArray("y") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The value is matched as it stands: the spaces around "yes" are enough to make it no
        // match.
        QTest::newRow("untrimmed") << QByteArray(" yes ") << false;
    }
    void installed_run_portable_mode() {
        QFETCH(QByteArray, value);
        QFETCH(bool, portable);
        QTemporaryDir tmp;
        // None of these parent folders exist yet, so the run must create the whole chain when it
        // uses this folder.
        const QString user_dir = tmp.filePath("home/.config/Quillane");
        // The first argument marks an installed run. The current directory then comes from the
        // second argument, and "/elsewhere" must not show up in the result.
        const RuntimeDirs dirs = compute_runtime_dirs(true, tmp.filePath("app"), "/elsewhere",
                                                      value, [&] { return user_dir; });
        QCOMPARE(dirs.current_dir, tmp.filePath("app"));
        QCOMPARE(dirs.runtime_dir, tmp.filePath("app/bundle/runtime"));
        QCOMPARE(dirs.config_dir, portable ? dirs.runtime_dir : user_dir);
        QCOMPARE(dirs.is_portable_mode(), portable);
        QCOMPARE(QDir(user_dir).exists(), !portable); // created with its parents when used
        QVERIFY(!QDir(dirs.runtime_dir).exists());    // never created here
    }

    void development_run_ignores_portable_mode() {
        QTemporaryDir tmp;
        // Set by the callback below. It stays false over all three values, which proves that a
        // development run does not even ask for the user's folder.
        bool asked = false;
        for (const QByteArray& value : {QByteArray("0"), QByteArray("1"), QByteArray()}) {
            // With false as the first argument the third one, tmp.path(), becomes the current
            // directory and "/opt/quillane" is ignored. The runtime folder is then "runtime"
            // directly below it, without "bundle".
            const RuntimeDirs dirs =
                compute_runtime_dirs(false, "/opt/quillane", tmp.path(), value, [&] {
                    asked = true;
                    return QString("/nowhere");
                });
            QCOMPARE(dirs.current_dir, tmp.path());
            QCOMPARE(dirs.runtime_dir, tmp.filePath("runtime"));
            // Config and runtime share one folder whatever the value says, so even "0" reports
            // portable mode.
            QCOMPARE(dirs.config_dir, dirs.runtime_dir);
            QVERIFY(dirs.is_portable_mode());
        }
        QVERIFY(!asked);
    }

    void uncreatable_user_directory_names_it() {
        QTemporaryDir tmp;
        // A plain file stands where a parent folder would be needed, so creating
        // "blocker/Quillane" fails for every user, root included.
        QFile blocker(tmp.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString wanted = tmp.filePath("blocker/Quillane");
        try {
            // The empty value keeps portable mode off, which forces the use of the folder that
            // cannot be created.
            compute_runtime_dirs(true, tmp.path(), tmp.path(), {}, [&] { return wanted; });
            QFAIL("expected RuntimeDirError");
        } catch (const RuntimeDirError& e) {
            QVERIFY2(e.message().contains(wanted), qPrintable(e.message()));
        }
    }

    // A system-wide install cannot write beside its executable; its logs go to the user's state.
    void log_directory_falls_back_to_user_state_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("beside");
        QTest::newRow("writable") << "app/bundle/runtime" << true;
        // Only "existing/logs" is made beforehand, so this row covers a logs folder that is found
        // rather than created.
        QTest::newRow("logs folder exists") << "existing" << true;
        QTest::newRow("not creatable") << "blocker/bundle/runtime" << false;
        // The parent lacks write permission, so "runtime" cannot be created inside it and the logs
        // go to the state folder.
        QTest::newRow("read-only") << "read-only/runtime" << false;
    }
    void log_directory_falls_back_to_user_state() {
        QFETCH(QString, runtime);
        QFETCH(bool, beside);
        QTemporaryDir tmp;
        QFile blocker(tmp.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir().mkpath(tmp.filePath("existing/logs")));
        QVERIFY(QDir().mkpath(tmp.filePath("read-only")));
        // Read and execute stay on so that the folder can still be entered and listed; only
        // writing is taken away.
        QVERIFY(
            QFile::setPermissions(tmp.filePath("read-only"), QFile::ReadOwner | QFile::ExeOwner));
        // Root may write whatever the permission bits say. If the folder still counts as writable
        // after the change, this row cannot provoke the fallback and is skipped; the other rows do
        // not depend on permissions.
        if (QString(QTest::currentDataTag()) == "read-only" && QFileInfo(tmp.path()).isWritable() &&
            QFileInfo(tmp.filePath("read-only")).isWritable())
            QSKIP("root writes into read-only folders");
        const QString state = tmp.filePath("state/Quillane");
        const QString chosen = log_directory(tmp.filePath(runtime), [&] { return state; });
        QCOMPARE(chosen, beside ? tmp.filePath(runtime + "/logs") : state + "/logs");
        QCOMPARE(QDir(chosen).exists(), beside); // the fallback is the logger's to create
        QFile::setPermissions(tmp.filePath("read-only"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void user_state_directory_data() {
        QTest::addColumn<QByteArray>("xdg_state_home");
        QTest::addColumn<QString>("expected");
        // The slash at the end must not be doubled: "/srv/state/" gives "/srv/state/Quillane".
        QTest::newRow("set") << QByteArray("/srv/state/") << "/srv/state/Quillane";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/state/Quillane";
        // A relative path is ignored as if the variable were unset, so the result does not depend
        // on the working directory.
        QTest::newRow("relative") << QByteArray("state")
                                  << QDir::homePath() + "/.local/state/Quillane";
    }
    void user_state_directory() {
        QFETCH(QByteArray, xdg_state_home);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        // An empty column stands for an unset variable, so it is removed rather than set to an
        // empty text.
        if (xdg_state_home.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", xdg_state_home);
        const QString result = quillane::user_state_directory();
        // Done before the comparison, because a failing QCOMPARE returns from the method at once
        // and would leave the changed value to later tests.
        qputenv("XDG_STATE_HOME", saved);
        QCOMPARE(result, expected);
    }

    void user_directory_layout() {
        QVERIFY(user_config_directory().endsWith(QLatin1String("/Quillane")));
    }
};

QTEST_GUILESS_MAIN(TestRuntimeDirs)
#include "test_runtime_dirs.moc"
