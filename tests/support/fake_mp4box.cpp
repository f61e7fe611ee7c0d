// A stand-in for MP4Box that the engine tests start instead of the real program. It is driven
// by the scenario file named in the environment variable FAKE_MP4BOX_SCENARIO, one key=value a
// line:
//   start_delay_ms=N   pause this long before doing anything else
//   transcript=PATH    replay these bytes (a captured MP4Box output) to standard output;
//                      the exit code defaults to the one in the sibling NAME.exit.txt
//   line_delay_ms=N    pause this long after each line of the transcript
//   progress_lines=N   print N progress lines as fast as possible (for the benchmark)
//   record=PATH        write the arguments, one a line, plus "name-file: TEXT" for each
//                      ":name=file://" argument, the -chap file's text to PATH.chap and the
//                      -itags file's to PATH.itags
//   child=1            start a child process that sleeps and shares standard output
//   child=session      the same, but the child calls setsid(): a session and process group
//                      of its own, out of reach of a kill of the stand-in's group
//   pids=PATH          write "OWN_PID CHILD_PID" (0 without a child) once ready
//   pids_log=PATH      append "OWN_PID" at once, and the child "CHILD_PID" from inside itself,
//                      one a line: every process a run started is listed, however early it
//                      was killed
//   hang=1             after the output, sleep until killed
//   write_output=1     write a small file at the output path (the last argument)
//   exit_code=N        exit with N
//   fail_output=TEXT   when the output path (the last argument) contains TEXT: after the
//                      transcript, write nothing and exit with 1 (one job of a queue fails
//                      part-way, the others run as the rest says)
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QHash<QString, QString> read_scenario() {
    QHash<QString, QString> scenario;
    QFile file(QString::fromLocal8Bit(qgetenv("FAKE_MP4BOX_SCENARIO")));
    if (!file.open(QIODevice::ReadOnly))
        return scenario;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            scenario.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return scenario;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void put(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void sleep_forever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void record(const QString& path, const QStringList& args) {
    QByteArray out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        out += args[i].toUtf8() + '\n';
        const qsizetype at = args[i].indexOf(QLatin1String(":name=file://"));
        if (at >= 0) {
            QString name_file = args[i].mid(at + 13);
            const qsizetype next_option = name_file.indexOf(QLatin1Char(':'), 2);
            if (next_option >= 0)
                name_file.truncate(next_option);
            out += "name-file: " + read_file(name_file) + '\n';
        }
        if (args[i] == QLatin1String("-chap") && i + 1 < args.size())
            write_file(path + QStringLiteral(".chap"), read_file(args[i + 1]));
        if (args[i] == QLatin1String("-itags") && i + 1 < args.size())
            write_file(path + QStringLiteral(".itags"), read_file(args[i + 1]));
    }
    write_file(path, out);
}

void log_pid(const QString& path) {
#if defined(Q_OS_UNIX)
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(qint64(::getpid())) + '\n');
#else
    Q_UNUSED(path);
#endif
}

qint64 start_child(bool own_session, const QString& pids_log) {
#if defined(Q_OS_UNIX)
    const pid_t pid = fork();
    if (pid == 0) {
        log_pid(pids_log);
        if (own_session)
            ::setsid();
        sleep_forever(); // keeps the inherited output pipe open, as a stuck helper would
    }
    return pid;
#else
    Q_UNUSED(own_session);
    Q_UNUSED(pids_log);
    return 0;
#endif
}

void replay(const QByteArray& transcript, int delay_ms) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        if (transcript[i] != '\n' && transcript[i] != '\r')
            continue;
        if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n')
            ++i;
        put(transcript.mid(from, i + 1 - from));
        from = i + 1;
        if (delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    }
    put(transcript.mid(from));
}

void print_progress_lines(int count) {
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        const int percent = i % 101;
        block += "Importing ISO File: |" + QByteArray(percent / 5, '=') +
                 QByteArray(20 - percent / 5, ' ') + "| (" +
                 QByteArray::number(percent).rightJustified(2, '0') + "/100)\n";
        if (block.size() > 65536) {
            put(block);
            block.clear();
        }
    }
    put(block);
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QHash<QString, QString> scenario = read_scenario();
    if (const int delay = scenario.value(QStringLiteral("start_delay_ms")).toInt(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));

    const QString pids_log = scenario.value(QStringLiteral("pids_log"));
    log_pid(pids_log);
    if (scenario.contains(QStringLiteral("record")))
        record(scenario.value(QStringLiteral("record")), args);
    const QString child_kind = scenario.value(QStringLiteral("child"));
    const qint64 child = child_kind == QLatin1String("1") || child_kind == QLatin1String("session")
                             ? start_child(child_kind == QLatin1String("session"), pids_log)
                             : 0;
    if (scenario.contains(QStringLiteral("pids"))) {
#if defined(Q_OS_UNIX)
        const qint64 own = getpid();
#else
        const qint64 own = 0;
#endif
        write_file(scenario.value(QStringLiteral("pids")),
                   QByteArray::number(own) + ' ' + QByteArray::number(child));
    }

    int exit_code = 0;
    const QString transcript = scenario.value(QStringLiteral("transcript"));
    if (!transcript.isEmpty()) {
        QString exit_file = transcript;
        exit_file.replace(QLatin1String(".txt"), QLatin1String(".exit.txt"));
        exit_code = read_file(exit_file).trimmed().toInt();
        replay(read_file(transcript), scenario.value(QStringLiteral("line_delay_ms")).toInt());
    }
    if (scenario.contains(QStringLiteral("progress_lines")))
        print_progress_lines(scenario.value(QStringLiteral("progress_lines")).toInt());
    const QString fail_output = scenario.value(QStringLiteral("fail_output"));
    if (!fail_output.isEmpty() && !args.isEmpty() && args.last().contains(fail_output)) {
        std::puts("Error: the stand-in was told to fail this output");
        return 1;
    }
    if (scenario.value(QStringLiteral("write_output")) == QLatin1String("1") && !args.isEmpty())
        write_file(args.last(), "fake mp4");
    if (scenario.value(QStringLiteral("hang")) == QLatin1String("1"))
        sleep_forever();
    if (scenario.contains(QStringLiteral("exit_code")))
        exit_code = scenario.value(QStringLiteral("exit_code")).toInt();
#if defined(Q_OS_UNIX)
    // A program that ends by itself ends its helpers first; only a killed one leaves them.
    if (child > 0) {
        ::kill(pid_t(child), SIGKILL);
        ::waitpid(pid_t(child), nullptr, 0);
    }
#endif
    return exit_code;
}
