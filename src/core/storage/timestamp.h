#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <string_view>

namespace quillane {

// Local date-time without time zone, to the microsecond (QDateTime keeps only milliseconds).
struct LocalDateTime {
    QDate date;
    QTime time;           // whole seconds
    int microseconds = 0; // 0 .. 999999

    static LocalDateTime now();

    // "YYYY-MM-DDTHH:MM:SS", followed by ".ffffff" when the microseconds are not zero.
    QString to_text() const;
    // Reads both forms of to_text(); absent for anything else.
    static std::optional<LocalDateTime> parse(const QString& text);
    // The same from the stored UTF-8 text, without making a QString.
    static std::optional<LocalDateTime> parse(std::string_view text);

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
    friend bool operator<(const LocalDateTime& a, const LocalDateTime& b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.time != b.time)
            return a.time < b.time;
        return a.microseconds < b.microseconds;
    }
};

} // namespace quillane
