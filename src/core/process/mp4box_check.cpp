/*
 * Resolves a program, runs it with -version and judges it by the first non-blank line of what it
 * prints. Each failure comes back as a verdict with a sentence for the user, not as an exception.
 * not_found_reason repeats the tests of find_program in the same order, so a change to one has to
 * be made in the other.
 */
#include "core/process/mp4box_check.h"

#include "core/process/ansi_escapes.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace quillane {

namespace {
// MP4Box's version line fits in far less; a program that pours out text is not read further.
constexpr qsizetype MAX_READ = 64 * 1024;

// A backslash counts on every platform, so a name holding one is not looked up on the PATH.
bool names_a_path(const QString& program) {
    return program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'));
}

QString first_line(const QByteArray& output) {
    const QStringList lines =
        strip_ansi_escapes(QString::fromLocal8Bit(output)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming also drops the "\r" that a Windows line ending leaves after the split.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

Mp4boxCheck not_mp4box(const QString& reason) {
    return {Mp4boxCheck::Verdict::NOT_MP4BOX, QString(), reason};
}
} // namespace

QString not_found_reason(const QString& program) {
    if (program.trimmed().isEmpty())
        return QStringLiteral("No MP4Box program is set.");
    if (!names_a_path(program))
        return QStringLiteral("No program named \"%1\" is on the PATH.").arg(program);
    // Something exists at the path but find_program refused it: a directory, or a file without
    // execute permission.
    if (QFileInfo::exists(program))
        return QStringLiteral("\"%1\" is not a program that can be run.").arg(program);
    return QStringLiteral("There is no file at \"%1\".").arg(program);
}

QString find_program(const QString& program) {
    if (program.trimmed().isEmpty())
        return QString();
    if (!names_a_path(program))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    // isFile is needed because directories commonly carry the execute permission as well.
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

Mp4boxCheck check_mp4box(const QString& program, int timeout_ms) {
    const QString found = find_program(program);
    if (found.isEmpty()) {
        return {Mp4boxCheck::Verdict::NOT_FOUND, QString(), not_found_reason(program)};
    }
    QProcess process;
    // With both channels merged, a version line written to standard error is found too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A program that reads its input gets end of file at once instead of waiting for a user.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(found, {QStringLiteral("-version")}, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms))
        return not_mp4box(
            QStringLiteral("\"%1\" could not be started: %2.").arg(found, process.errorString()));

    // Read up to the first line break: MP4Box prints its version line first, and a program
    // that goes on printing or never ends is not waited for.
    const QDeadlineTimer deadline(timeout_ms);
    QByteArray output;
    while (!output.contains('\n') && output.size() < MAX_READ && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(int(deadline.remainingTime())))
            break; // ended, or the time is up
        output += process.readAll();
    }
    // Picks up what was still buffered when the loop ended, such as the last output of a program
    // that has just exited.
    output += process.readAll();
    // A program that is about to end gets 100 ms to do so; the wait after kill lets QProcess reap
    // it before it is destroyed.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
        process.kill();
        process.waitForFinished(1000);
    }
    const QString line = first_line(output);
    // Both words are required: "MP4Box - GPAC version 2" passes, "mp4box wrapper" does not.
    if (line.startsWith(QLatin1String("MP4Box"), Qt::CaseInsensitive) &&
        line.contains(QLatin1String("GPAC"), Qt::CaseInsensitive))
        return {Mp4boxCheck::Verdict::MP4BOX, line, QString()};
    if (line.isEmpty())
        return not_mp4box(
            QStringLiteral("\"%1\" printed nothing for -version; MP4Box prints its version.")
                .arg(found));
    // Passing both values in one arg call keeps a "%1" or "%2" inside the path or the printed text
    // from being replaced.
    return not_mp4box(
        QStringLiteral("\"%1\" is not MP4Box: for -version it printed \"%2\".")
            .arg(found, line.left(200)));
}

} // namespace quillane
