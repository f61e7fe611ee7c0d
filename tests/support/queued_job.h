#pragma once

#include "core/payloads/mux_job.h"

#include <QString>

// The smallest job the queue runs: the test video, muxed to `output`.
inline quillane::MuxJob job_writing(const QString& output) {
    quillane::MuxJob job;
    job.video =
        quillane::VideoState{QStringLiteral(QUILLANE_TEST_DATA "/media/video.mp4"), nullptr, "", 0};
    job.output_file = output;
    return job;
}
