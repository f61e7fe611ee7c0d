#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillane {

// Which of the media-library .nfo forms a file is: an episode's, a movie's or a show's
// (tvshow.nfo).
enum class NfoKind { Episode, Movie, Show };

// The fields Quillane takes from an .nfo; empty texts and absent numbers were not there.
struct NfoTags {
    NfoKind kind = NfoKind::Episode;
    QString title;
    QString show_title; // an episode's <showtitle>
    std::optional<int> season;
    std::optional<int> episode;
    QString plot;
    QString aired;  // an episode's air date
    QString year;   // a movie's year, or the year of its <premiered> date
    QString genre;  // the first <genre>
    QString studio; // the first <studio>: a show's network

    bool operator==(const NfoTags&) const = default;
};

// The tags of one .nfo, or why it was not used.
struct NfoReading {
    std::optional<NfoTags> tags;
    QString problem; // empty when tags were read
};

// Files larger than this are not read.
constexpr qint64 NFO_MAX_BYTES = 1024 * 1024;

// Reads an .nfo's XML: the first <episodedetails>, <movie> or <tvshow> element, and only its
// direct children. What follows that element (a second episode, a link line) is not read. A
// document type declaration is refused rather than read: nothing such a file needs comes from
// one, and its entities are the way to make a reader fetch files or blow up in size.
NfoReading read_nfo(const QByteArray& bytes);

// Reads the file at path; a missing file gives the problem "not found". A file over
// NFO_MAX_BYTES, unreadable or malformed gives its problem and a warning in the log.
NfoReading read_nfo_file(const QString& path);

} // namespace quillane
