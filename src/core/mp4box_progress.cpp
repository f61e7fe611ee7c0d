/*
 * Reads the percentage out of a progress line and combines successive percentages into one overall
 * figure with a message. The phase is inferred from the sequence of figures alone, so they must be
 * fed in the order they were printed, to one object per job.
 */
#include "core/mp4box_progress.h"

#include <algorithm>
#include <charconv>

namespace quillane {

namespace {
// One decimal, rounded like printf: a tie on the exact binary value goes to the even digit
// (26.25 gives "26.2").
QString one_decimal(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
} // namespace

std::optional<int> parse_mp4box_progress(const QString& line) {
    if (!line.contains(QLatin1String("Import:")) &&
        !line.contains(QLatin1String("Importing ISO File:")) &&
        !line.contains(QLatin1String("ISO File Writing:")))
        return std::nullopt;
    const qsizetype open = line.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    const qsizetype slash = line.indexOf(QLatin1Char('/'), open + 1);
    // "(25/100)" gives "25". Without a slash the rest of the line is taken, so "(25)" gives "25)",
    // which toInt rejects.
    const QStringView figure =
        QStringView(line).mid(open + 1, slash < 0 ? -1 : slash - open - 1).trimmed();
    bool ok = false;
    const int value = figure.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

Mp4boxProgress::Mp4boxProgress(int audio_count, int subtitle_count)
    : _audio_count(audio_count), _subtitle_count(subtitle_count),
      _weight(100.0 / (1 + audio_count + subtitle_count + 1)) {}

Mp4boxProgress::Update Mp4boxProgress::feed(int percent) {
    // 97 followed by 2 moves on a phase; 97 followed by 10 does not. As _previous starts at 0, the
    // first figure stays in phase 0.
    if (percent <= 5 && _previous >= 95)
        ++_phase;
    _previous = percent;
    // With two audio tracks and one subtitle the weight is 20, so 40% of phase 1 gives 20 + 8 =
    // 28. The cap matters when more phases are detected than were counted.
    const double overall = std::min(100.0, _phase * _weight + percent * _weight / 100.0);
    return {overall, QStringLiteral("%1 (%2%) - %3% overall")
                         .arg(stage())
                         .arg(percent)
                         .arg(one_decimal(overall))};
}

QString Mp4boxProgress::stage() const {
    if (_phase == 0)
        return QStringLiteral("Importing video");
    if (_phase <= _audio_count)
        return QStringLiteral("Importing audio %1/%2").arg(_phase).arg(_audio_count);
    if (_phase <= _audio_count + _subtitle_count)
        return QStringLiteral("Importing subtitle %1/%2")
            .arg(_phase - _audio_count)
            .arg(_subtitle_count);
    return QStringLiteral("Writing output file");
}

} // namespace quillane
