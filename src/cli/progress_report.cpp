#include "cli/progress_report.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillane::cli {

ProgressReport::ProgressReport() : _on_terminal(::isatty(STDERR_FILENO) == 1) {}

void ProgressReport::start_job(const QUuid& id, int number, int count, const QString& name) {
    std::lock_guard lock(_mutex);
    _jobs.push_back(
        {.id = id, .prefix = QStringLiteral("[%1/%2] %3").arg(number).arg(count).arg(name)});
}

void ProgressReport::update(const QUuid& id, double percent, const QString& stage) {
    std::lock_guard lock(_mutex);
    const auto job =
        std::find_if(_jobs.begin(), _jobs.end(), [&id](const Job& j) { return j.id == id; });
    if (job == _jobs.end())
        return;
    // The engine's stage text carries its own figures ("Importing video (3%) - 0.5% overall"):
    // a stage is the same while only its figures change.
    const int tenth = static_cast<int>(percent / 10.0);
    QString stage_words = stage;
    stage_words.remove(QRegularExpression(QStringLiteral("[0-9.]+")));
    if (!_on_terminal && stage_words == job->last_stage && tenth == job->last_tenth)
        return;
    job->last_stage = stage_words;
    job->last_tenth = tenth;
    job->text = QStringLiteral("%1: %2").arg(job->prefix, stage);
    if (!_on_terminal) {
        _show(job->text);
        return;
    }
    QStringList running;
    for (const Job& j : _jobs)
        if (!j.text.isEmpty())
            running << j.text;
    _show(running.join(QStringLiteral("  |  ")));
}

void ProgressReport::end_job(const QUuid& id) {
    std::lock_guard lock(_mutex);
    std::erase_if(_jobs, [&id](const Job& j) { return j.id == id; });
    _clear_locked();
}

void ProgressReport::clear() {
    std::lock_guard lock(_mutex);
    _clear_locked();
}

void ProgressReport::_clear_locked() {
    if (_on_terminal && _line_shown)
        std::fputs("\r\033[K", stderr);
    _line_shown = false;
    std::fflush(stderr);
}

void ProgressReport::_show(const QString& text) {
    if (_on_terminal) {
        // Back to the line's start and cleared to its end: a shorter text leaves nothing behind.
        // Cut to the terminal's width, since a wrapped line could not be gone back over.
        winsize size{};
        const int columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
        const QByteArray shown = text.left(columns - 1).toLocal8Bit();
        std::fprintf(stderr, "\r\033[K%s", shown.constData());
        _line_shown = true;
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

} // namespace quillane::cli
