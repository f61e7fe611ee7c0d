#pragma once

#include "core/tags/job_tags.h"

#include <QString>

namespace quillane {

// The output name a batch gives a video unless told otherwise: its name and "_new".
inline const QString DEFAULT_OUTPUT_NAME = QStringLiteral("{video}_new");

// An output path made from a name template, or why none could be made.
struct OutputName {
    QString path;
    QString problem;
};

// The output of `video` named by `name_template` (".mp4" added): fields in braces are the
// video's name without its extension ({video}) and its tags ({show}, {season}, {episode},
// {title}, {year}); a number may be padded with zeros ("{season:02}"); "/" makes folders. The
// path lies in `folder`, or beside the video when that is empty. Characters a file system
// refuses (and a "/" inside a field's value) become "_". A field the video has no value for,
// an unknown field or a name that would leave the folder gives a problem instead.
OutputName output_name_from_template(const QString& name_template, const QString& video,
                                     const JobTags* tags, const QString& folder = {});

} // namespace quillane
