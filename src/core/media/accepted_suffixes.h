#pragma once

#include <QString>
#include <QStringList>

namespace quillane {

// The file suffixes, with their dot and in lower case, that each page takes by drop; the pages and
// the batch matching share them so a file one accepts is never a file the other ignores. File
// names carry them in any letter case. ".mp4" is on three lists: a video, or a container whose
// audio or text track is chosen on the page.
inline const QStringList VIDEO_SUFFIXES = {QStringLiteral(".avi"),  QStringLiteral(".mp4"),
                                           QStringLiteral(".m1v"),  QStringLiteral(".m2v"),
                                           QStringLiteral(".m4v"),  QStringLiteral(".264"),
                                           QStringLiteral(".h264"), QStringLiteral(".hevc"),
                                           QStringLiteral(".h265"), QStringLiteral(".avc")};

inline const QStringList AUDIO_SUFFIXES = {QStringLiteral(".ac3"),  QStringLiteral(".aac"),
                                           QStringLiteral(".mp4"),  QStringLiteral(".m4a"),
                                           QStringLiteral(".mp2"),  QStringLiteral(".mp3"),
                                           QStringLiteral(".opus"), QStringLiteral(".ogg"),
                                           QStringLiteral(".eac3"), QStringLiteral(".ec3")};

inline const QStringList SUBTITLE_SUFFIXES = {QStringLiteral(".srt"), QStringLiteral(".idx"),
                                              QStringLiteral(".ttxt"), QStringLiteral(".mp4"),
                                              QStringLiteral(".m4v")};

// OGM chapter text.
inline const QStringList CHAPTER_SUFFIXES = {QStringLiteral(".txt")};

// Whether a file name ends in one of the suffixes: its last "." and what follows, in any letter
// case (cameras and Windows write MOVIE.MP4), so archive.tar.gz is a ".gz".
inline bool has_accepted_suffix(const QString& file_name, const QStringList& suffixes) {
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return dot >= 0 && suffixes.contains(file_name.mid(dot), Qt::CaseInsensitive);
}

} // namespace quillane
