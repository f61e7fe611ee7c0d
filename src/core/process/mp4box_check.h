#pragma once

#include <QString>

namespace quillane {

// Where a program named by a path or a bare name would be started from: a path must name an
// executable file, a bare name is looked up on the PATH. Empty when there is none.
QString find_program(const QString& program);

// Why find_program found nothing for `program`, in a sentence for the user.
QString not_found_reason(const QString& program);

// What `-version` says about a program that is meant to be MP4Box.
struct Mp4boxCheck {
    enum class Verdict { MP4BOX, NOT_FOUND, NOT_MP4BOX };
    Verdict verdict = Verdict::NOT_FOUND;
    // MP4BOX: the first line of its -version text ("MP4Box - GPAC version ...").
    QString version;
    // Otherwise: why not, in a sentence for the user.
    QString reason;

    bool is_mp4box() const { return verdict == Verdict::MP4BOX; }
};

// Runs `program -version` and reads the first line it prints. Blocks for at most `timeout_ms`
// (a program that does not end is killed); safe on any thread.
Mp4boxCheck check_mp4box(const QString& program, int timeout_ms = 5000);

} // namespace quillane
