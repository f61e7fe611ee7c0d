#include "core/mux/mp4box_progress.h"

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

// Imports that end early stop at 93 or 99; a figure this high followed by MP4Box's note about
// the next input means that input has begun, even when its first figure is higher still.
constexpr int kNearlyDone = 90;
} // namespace

std::optional<Mp4boxProgressLine> parse_mp4box_progress(const QString& line) {
    const bool writing = line.contains(QLatin1String("ISO File Writing:"));
    if (!writing && !line.contains(QLatin1String("Import:")) &&
        !line.contains(QLatin1String("Importing ISO File:")))
        return std::nullopt;
    const qsizetype open = line.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    const qsizetype slash = line.indexOf(QLatin1Char('/'), open + 1);
    const QStringView figure =
        QStringView(line).mid(open + 1, slash < 0 ? -1 : slash - open - 1).trimmed();
    bool ok = false;
    const int value = figure.toInt(&ok);
    return ok ? std::optional<Mp4boxProgressLine>({writing, value}) : std::nullopt;
}

Mp4boxProgress::Mp4boxProgress(int audio_count, int subtitle_count)
    : _audio_count(audio_count), _subtitle_count(subtitle_count),
      _writing_phase(1 + audio_count + subtitle_count),
      _weight(100.0 / (1 + audio_count + subtitle_count + 1)) {}

std::optional<Mp4boxProgress::Update> Mp4boxProgress::feed(const QString& line) {
    const std::optional<Mp4boxProgressLine> progress = parse_mp4box_progress(line);
    if (!progress) {
        // Padding after a finished bar is blank; anything else is a note between phases.
        if (!line.isEmpty())
            _text_since_figure = true;
        return std::nullopt;
    }
    const int figure = progress->figure;
    if (progress->writing)
        _phase = _writing_phase;
    else if (_phase < _writing_phase - 1 && starts_next_import(figure))
        ++_phase;
    _previous = figure;
    _seen_figure = true;
    _text_since_figure = false;
    // A phase that prints an early 100 and then a lower figure must not move the bar back.
    _overall = std::clamp(_phase * _weight + figure * _weight / 100.0, _overall, 100.0);
    return Update{_overall, QStringLiteral("%1 (%2%) - %3% overall")
                                .arg(stage())
                                .arg(figure)
                                .arg(one_decimal(_overall))};
}

bool Mp4boxProgress::starts_next_import(int figure) const {
    if (figure <= 5 && _previous >= 95)
        return true;
    return _seen_figure && _text_since_figure && (figure < _previous || _previous >= kNearlyDone);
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
