#pragma once

#include <QString>

#include <optional>

namespace quillane {

// The figure of an MP4Box progress line ("Importing ISO File: |==   | (25/100)"): the text
// after the last '(' up to the next '/'. Absent for other lines and for figures that do not
// parse as a whole number.
std::optional<int> parse_mp4box_progress(const QString& line);

// Turns MP4Box's per-phase figures into an overall percentage and a stage text. A job has one
// phase per input track plus one for writing the file; the video phase counts even when the
// job has no video. A figure of 5 or less right after one of 95 or more starts the next phase.
class Mp4boxProgress {
public:
    struct Update {
        double overall;  // 0.0 .. 100.0
        QString message; // "Importing audio 1/2 (40%) - 35.0% overall"
    };

    Mp4boxProgress(int audio_count, int subtitle_count);

    Update feed(int percent);

private:
    QString stage() const;

    const int _audio_count;
    const int _subtitle_count;
    const double _weight;
    int _phase = 0;
    int _previous = 0;
};

} // namespace quillane
