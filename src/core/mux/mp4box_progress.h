#pragma once

#include <QString>

#include <optional>

namespace quillane {

// An MP4Box progress line ("Importing ISO File: |==   | (25/100)"): which kind of phase it
// reports and its figure, the text after the last '(' up to the next '/'.
struct Mp4boxProgressLine {
    bool writing; // "ISO File Writing:" rather than one of the two import titles
    int figure;
};

// Absent for other lines and for figures that do not parse as a whole number.
std::optional<Mp4boxProgressLine> parse_mp4box_progress(const QString& line);

// Turns MP4Box's per-phase figures into an overall percentage and a stage text. A job has one
// phase per input track plus one for writing the file; the video phase counts even when the
// job has no video. Real imports do not always run from 0 to 100 (they may stop at 93 or 99,
// start at 70, or print an early 100), so the figures alone cannot tell every phase change:
// the reader also notes that MP4Box printed some other line, as it does before every import.
class Mp4boxProgress {
public:
    struct Update {
        double overall;  // 0.0 .. 100.0, never lower than an earlier update's
        QString message; // "Importing audio 1/2 (40%) - 35.0% overall"
    };

    Mp4boxProgress(int audio_count, int subtitle_count);

    // Every line MP4Box printed, trimmed and without colour codes; an update for progress lines.
    std::optional<Update> feed(const QString& line);

private:
    bool starts_next_import(int figure) const;
    QString stage() const;

    const int _audio_count;
    const int _subtitle_count;
    const int _writing_phase;
    const double _weight;
    int _phase = 0;
    int _previous = 0;
    bool _seen_figure = false;
    bool _text_since_figure = false;
    double _overall = 0.0;
};

} // namespace quillane
