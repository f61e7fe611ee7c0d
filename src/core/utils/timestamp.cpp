/*
 * Takes local wall-clock time with microseconds and converts it to and from ISO 8601 text. The
 * text carries no zone or offset, so it can be read back only as local time.
 */
#include "core/utils/timestamp.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>

namespace quillane {

LocalDateTime LocalDateTime::now() {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<std::chrono::microseconds>(system_clock::now().time_since_epoch());
    const qint64 us = since_epoch.count();
    // Both parts come from one clock reading, so the microseconds belong to exactly this second.
    const qint64 secs = us / 1000000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    return LocalDateTime{local.date(), local.time(), static_cast<int>(us - secs * 1000000)};
}

QString LocalDateTime::to_text() const {
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                   time.toString(QStringLiteral("HH:mm:ss"));
    // Padded to six digits: 5000 becomes ".005000". Zero writes no fraction at all.
    if (microseconds != 0)
        text += QStringLiteral(".%1").arg(microseconds, 6, 10, QLatin1Char('0'));
    return text;
}

std::optional<LocalDateTime> LocalDateTime::parse(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; a date such as 2024-02-30 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int us = 0;
    // Padding goes on the right: "05" becomes "050000", which is 50000 microseconds.
    if (m.hasCaptured(7)) // ".5" means half a second, as in ISO 8601
        us = m.captured(7).leftJustified(6, QLatin1Char('0')).toInt();
    return LocalDateTime{date, time, us};
}

} // namespace quillane
