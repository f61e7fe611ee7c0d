/*
 * Formats durations, measures wall-clock spans and estimates a job's remaining time from its
 * average progress rate.
 */
#include "core/queue/job_timing.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quillane {

QString duration_text(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

qint64 seconds_between(const LocalDateTime& from, const LocalDateTime& to) {
    const qint64 whole = QDateTime(from.date, from.time).secsTo(QDateTime(to.date, to.time));
    // From 10:00:00 plus 900000 µs to 10:00:02 plus 100000 µs is 1200000 µs, so 1 whole second.
    const qint64 micros = whole * 1000000 + to.microseconds - from.microseconds;
    return micros / 1000000;
}

void ProgressRate::add(qint64 at_ms, double progress) {
    if (!_first_ms || progress < _last_progress) {
        _first_ms = at_ms;
        _first_progress = progress;
    }
    _last_ms = at_ms;
    _last_progress = progress;
}

std::optional<qint64> ProgressRate::seconds_left(qint64 now_ms) const {
    if (!_first_ms || _last_ms - *_first_ms < MIN_SPAN_MS || _last_progress <= _first_progress)
        return std::nullopt;
    const double per_ms = (_last_progress - _first_progress) / double(_last_ms - *_first_ms);
    // From 10% at 0 ms to 30% at 10000 ms the rate is 0.002 per ms, so 70% needs 35000 ms; asked
    // at 12000 ms, 2000 are already gone and 33 seconds remain.
    const double left_ms = (100.0 - _last_progress) / per_ms - double(now_ms - _last_ms);
    return qint64(std::ceil(std::max(0.0, left_ms) / 1000.0));
}

} // namespace quillane
