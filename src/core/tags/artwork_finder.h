#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

enum class ImageKind { Jpeg, Png };

// JPEG or PNG by the file's first bytes; absent for anything else.
std::optional<ImageKind> image_kind(const QByteArray& head);

// Cover images larger than this are not used.
constexpr qint64 COVER_MAX_BYTES = 10 * 1024 * 1024;

// Why the file cannot be a cover ("not found", "larger than 10 MiB", "not a JPEG or PNG
// image"), or absent when it can.
std::optional<QString> cover_problem(const QString& path);

struct ArtworkChoice {
    QString path;            // empty when none fits
    QStringList passed_over; // "<path>: <reason>" for each picture found but not used
};

// The first picture that fits, in this order: the video's own ("<video>-thumb", "<video>"), the
// season's ("season01-poster"), then "poster", "folder" and "cover"; each as .jpg, .jpeg or .png
// (any letter case), in the video's folder and then in the show's folder above a season folder.
ArtworkChoice find_artwork(const QString& video_path, std::optional<int> season);

} // namespace quillane
