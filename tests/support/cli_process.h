#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// quillane-cli (QUILLANE_CLI) started in a working folder of its own: a development build keeps
// its settings, queue and logs in "runtime" there, so each test has a queue of its own.
struct CliResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class CliHome {
public:
    explicit CliHome(const QString& folder) : _folder(folder) { QDir(folder).mkpath("runtime"); }

    QString runtime(const QString& name) const {
        return QDir(_folder).filePath(QStringLiteral("runtime/") + name);
    }

    // The settings file with `mp4box_path` (and nothing else but its version).
    void set_mp4box(const QString& mp4box) const {
        QFile config(runtime("config.toml"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[general]\nconfig_version = 1\nmp4box_path = \"" + mp4box.toUtf8() + "\"\n");
    }

    QProcessEnvironment environment() const {
        if (as_from_cron)
            return cron_environment();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!path.isEmpty())
            env.insert(QStringLiteral("PATH"), path);
        return env;
    }

    void start(QProcess& process, const QStringList& arguments) const {
        process.setWorkingDirectory(_folder);
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUILLANE_CLI), arguments);
    }

    CliResult run(const QStringList& arguments, int timeout_ms = 60000) const {
        QProcess process;
        start(process, arguments);
        CliResult result;
        if (!process.waitForFinished(timeout_ms)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // PATH for the program when set.
    QString path;
    // The program starts with what cron gives a job, and nothing else: no XDG_RUNTIME_DIR, no
    // display, no session bus, no locale. (The MP4Box stand-in's scenario is passed on.)
    bool as_from_cron = false;

    static QProcessEnvironment cron_environment() {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QDir::homePath());
        env.insert(QStringLiteral("LOGNAME"), system.value(QStringLiteral("LOGNAME"), "root"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        for (const char* kept : {"FAKE_MP4BOX_SCENARIO", "ASAN_OPTIONS", "LSAN_OPTIONS",
                                 "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (system.contains(QString::fromLatin1(kept)))
                env.insert(QString::fromLatin1(kept), system.value(QString::fromLatin1(kept)));
        return env;
    }

private:
    QString _folder;
};
