#include "core/storage/timestamp.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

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
// "YYYY-MM-DDTHH:MM:SS", optionally ".f" to ".ffffff"; by hand rather than with a regular
// expression, since the queue reads three per stored job. code(i) is the i-th character's code.
template <typename Code> std::optional<LocalDateTime> parse_timestamp(qsizetype n, Code code) {
    if (n != 19 && (n < 21 || n > 26))
        return std::nullopt;
    auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char32_t c = code(i);
            if (c < U'0' || c > U'9')
                return -1;
            value = value * 10 + int(c - U'0');
        }
        return value;
    };
    auto is = [&](qsizetype i, char32_t c) { return code(i) == c; };
    if (!is(4, U'-') || !is(7, U'-') || !is(10, U'T') || !is(13, U':') || !is(16, U':'))
        return std::nullopt;
    const int fields[] = {digits(0, 4),  digits(5, 2),  digits(8, 2),
                          digits(11, 2), digits(14, 2), digits(17, 2)};
    if (std::find(std::begin(fields), std::end(fields), -1) != std::end(fields))
        return std::nullopt;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int us = 0;
    if (n > 19) {
        if (!is(19, U'.'))
            return std::nullopt;
        us = digits(20, n - 20);
        if (us < 0)
            return std::nullopt;
        for (qsizetype i = n - 20; i < 6; ++i) // ".5" means half a second, as in ISO 8601
            us *= 10;
    }
    return LocalDateTime{date, time, us};
}
} // namespace

std::optional<LocalDateTime> LocalDateTime::parse(const QString& text) {
    return parse_timestamp(text.size(), [&](qsizetype i) { return char32_t(text[i].unicode()); });
}

std::optional<LocalDateTime> LocalDateTime::parse(std::string_view text) {
    // A byte of a multi-byte character is never a digit or a separator.
    return parse_timestamp(qsizetype(text.size()), [&](qsizetype i) {
        return char32_t(static_cast<unsigned char>(text[std::size_t(i)]));
    });
}

} // namespace quillane
