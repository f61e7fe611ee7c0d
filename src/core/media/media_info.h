#pragma once

#include "core/errors.h"
#include "core/media/media_info_report.h"

#include <QString>

namespace quillane {

class MediaInfoError : public QuillaneError {
public:
    using QuillaneError::QuillaneError;
};

struct MediaInfoResult {
    MediaInfoReport report;
    QString file_path; // as given
};

// MediaInfo's legacy stream display changes some renderings (an SBR stream's sampling rate
// reads "96000 / 48000" with it, "96000" without).
enum class StreamDisplay { Legacy, Current };

// The complete MediaInfo report of a file, with the legacy stream display: what the input pages
// read. A GPAC timed-text document or VobSub index, of which MediaInfo reads no track, has the
// text track our own check finds, or none (own_text_track.h). Throws MediaInfoError naming the file when
// MediaInfo cannot open it. Safe to call from any thread.
MediaInfoResult get_media_info(const QString& file_path);

// The complete report with the chosen stream display (the track selector uses Current).
MediaInfoReport read_media_info(const QString& file_path, StreamDisplay display);

// MediaInfo converts paths through the C library's LC_CTYPE; under the "C" locale it cannot
// open a path with non-ASCII letters. Switches LC_CTYPE to a UTF-8 locale when the current one
// is not UTF-8. Call it at start; read_media_info calls it too.
void ensure_utf8_ctype();

} // namespace quillane
