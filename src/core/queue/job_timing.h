#pragma once

#include "core/storage/timestamp.h"

#include <QString>

#include <optional>

namespace quillane {

// "m:ss" below an hour, "h:mm:ss" from there; negative counts as 0.
QString duration_text(qint64 seconds);

// Whole seconds from `from` to `to` (local wall-clock times).
qint64 seconds_between(const LocalDateTime& from, const LocalDateTime& to);

// A running job's time left, from the rate of its progress since its first progress report.
// Before MIN_SPAN_MS of progress, or while the progress has not grown, it gives nothing: an
// early guess swings too wildly to help.
class ProgressRate {
public:
    static constexpr qint64 MIN_SPAN_MS = 3000;

    // One progress report (percent) at a monotonic time in milliseconds. A report lower than
    // the last one starts the measurement afresh.
    void add(qint64 at_ms, double progress);
    // Seconds still needed as of `now_ms`, rounded up; absent while unknown.
    std::optional<qint64> seconds_left(qint64 now_ms) const;

private:
    std::optional<qint64> _first_ms;
    double _first_progress = 0.0;
    qint64 _last_ms = 0;
    double _last_progress = 0.0;
};

} // namespace quillane
