#include "cli/progress_report.h"

#include <QRegularExpression>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillane::cli {

ProgressReport::ProgressReport() : _on_terminal(::isatty(STDERR_FILENO) == 1) {}

void ProgressReport::start_job(int number, int count, const QString& name) {
    std::lock_guard lock(_mutex);
    _prefix = QStringLiteral("[%1/%2] %3").arg(number).arg(count).arg(name);
    _last_stage.clear();
    _last_tenth = -1;
}

void ProgressReport::update(double percent, const QString& stage) {
    std::lock_guard lock(_mutex);
    // The engine's stage text carries its own figures ("Importing video (3%) - 0.5% overall"):
    // a stage is the same while only its figures change.
    const int tenth = static_cast<int>(percent / 10.0);
    QString stage_words = stage;
    stage_words.remove(QRegularExpression(QStringLiteral("[0-9.]+")));
    if (!_on_terminal && stage_words == _last_stage && tenth == _last_tenth)
        return;
    _last_stage = stage_words;
    _last_tenth = tenth;
    _show(QStringLiteral("%1: %2").arg(_prefix, stage));
}

void ProgressReport::clear() {
    std::lock_guard lock(_mutex);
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
