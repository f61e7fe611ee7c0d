#pragma once

#include "core/payloads/mux_job.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quillane {

// Writes a track title to a temporary file and returns the file's absolute path. MP4Box splits
// per-input options at every ':' and has no escape for it, so a title holding ':' reaches it
// as ":name=file://<path>", which it reads whole.
using NameFileWriter = std::function<QString(const QString& title)>;

// MP4Box's arguments after the program itself: one "-add" pair per input (video, audio tracks,
// subtitle tracks), "-udta" for each hearing-impaired subtitle (its characteristics; the inputs
// are then numbered in order), "-chap <chapter_file>" when chapter_file is not empty, "-itags
// <tags_file>" when tags_file is not empty (see mp4box_tags.h), then "-hdr none -proglf -new
// <output>". An audio track of an AVI is named by MP4Box's own number, read from the file's stream
// headers; throws QuillaneError when the file has no such stream.
QStringList build_mp4box_arguments(const MuxJob& job, const QString& chapter_file,
                                   const NameFileWriter& write_name_file,
                                   const QString& tags_file = QString());

} // namespace quillane
