#include "core/storage/timestamp.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quillane {

LocalDateTime LocalDateTime::now() {
    using namespace std::chrono;
    const auto since_epoch =
        duration_cast<std::chrono::microseconds>(system_clock::now().time_since_epoch());
    const qint64 us = since_epoch.count();
    const qint64 secs = us / 1000000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    return LocalDateTime{local.date(), local.time(), static_cast<int>(us - secs * 1000000)};
}

QString LocalDateTime::to_text() const {
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                   time.toString(QStringLiteral("HH:mm:ss"));
    if (microseconds != 0)
        text += QStringLiteral(".%1").arg(microseconds, 6, 10, QLatin1Char('0'));
    return text;
}

namespace {
// The value of text[from, from + count) read as decimal digits; -1 when one is not a digit.
int digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const unsigned digit = unsigned(static_cast<unsigned char>(text[i])) - '0';
        if (digit > 9)
            return -1;
        value = value * 10 + int(digit);
    }
    return value;
}

// The date of "YYYY-MM-DD" at the start of text (separators already checked); invalid when it
// names no date. A stored queue holds three timestamps per job, most of them of a few days: the
// last date found is kept with its text, and the calendar is not asked again for it.
QDate date_of(std::string_view text) {
    // The ten bytes as two words (the second overlapping the first), compared without a call.
    std::uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + 2, 8);
    thread_local std::uint64_t last_head = 0, last_tail = 0;
    thread_local QDate last;
    if (head == last_head && tail == last_tail && last.isValid())
        return last;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return QDate();
    const QDate date(year, month, day);
    if (date.isValid()) {
        last_head = head;
        last_tail = tail;
        last = date;
    }
    return date;
}
} // namespace

std::optional<LocalDateTime> LocalDateTime::parse(const QString& text) {
    // Every character of a timestamp is ASCII; anything else is no timestamp.
    char bytes[26];
    if (text.size() > qsizetype(std::size(bytes)))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0x7f)
            return std::nullopt;
        bytes[i] = char(text[i].unicode());
    }
    return parse(std::string_view(bytes, std::size_t(text.size())));
}

// "YYYY-MM-DDTHH:MM:SS", optionally ".f" to ".ffffff"; by hand rather than with a regular
// expression, since the queue reads three per stored job. A byte of a multi-byte UTF-8
// character is never a digit or a separator.
std::optional<LocalDateTime> LocalDateTime::parse(std::string_view text) {
    const std::size_t n = text.size();
    if (n != 19 && (n < 21 || n > 26))
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // QTime(hour, minute, second) accepts the same, through a call per check.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const QDate date = date_of(text);
    if (!date.isValid())
        return std::nullopt;
    const QTime time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000);
    int us = 0;
    if (n > 19) {
        if (text[19] != '.')
            return std::nullopt;
        us = digits(text, 20, n - 20);
        if (us < 0)
            return std::nullopt;
        for (std::size_t i = n - 20; i < 6; ++i) // ".5" means half a second, as in ISO 8601
            us *= 10;
    }
    return LocalDateTime{date, time, us};
}

} // namespace quillane
