// MP4Box output -> lines -> progress, the way a running job reads it. Lines come out the same
// however the output is cut into reads, and the overall figure stays within 0-100 and never
// goes down.
#include "fuzz_check.h"

#include "core/mux/mp4box_progress.h"
#include "core/process/ansi_escapes.h"
#include "core/process/line_splitter.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillane;

namespace {

// Feeds the output in pieces whose sizes come from cuts. Each piece has at least one byte, so the
// loop ends. Once cuts has no bytes left, the range call returns its minimum, and the rest goes in
// one byte at a time.
QList<QByteArray> lines_in_reads(const QByteArray& output, FuzzedDataProvider& cuts) {
    LineSplitter splitter;
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < output.size()) {
        const qsizetype n = cuts.ConsumeIntegralInRange<qsizetype>(1, output.size() - at);
        lines += splitter.feed(output.mid(at, n));
        at += n;
    }
    // Adds what the splitter still holds, such as a last line without an ending.
    return lines + splitter.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const int audio_count = fdp.ConsumeIntegralInRange(0, 4);
    const int subtitle_count = fdp.ConsumeIntegralInRange(0, 4);
    const std::string cut_bytes = fdp.ConsumeBytesAsString(fdp.ConsumeIntegralInRange(0, 32));
    const std::string out = fdp.ConsumeRemainingBytesAsString();
    const QByteArray output(out.data(), qsizetype(out.size()));

    LineSplitter whole;
    const QList<QByteArray> lines = whole.feed(output) + whole.finish();
    // The cut sizes have a provider of their own, so drawing them takes nothing from the output
    // under test.
    FuzzedDataProvider cuts(reinterpret_cast<const uint8_t*>(cut_bytes.data()), cut_bytes.size());
    fuzz_check(lines_in_reads(output, cuts) == lines, "lines do not depend on how reads are cut");
    for (const QByteArray& line : lines)
        fuzz_check(!line.contains('\n') && !line.contains('\r'), "a line holds no line ending");

    Mp4boxProgress progress(audio_count, subtitle_count);
    double last = 0.0;
    for (const QByteArray& raw : lines) {
        // The same cleaned line goes to feed() and to the parser below, so the two can be
        // compared.
        const QString line = strip_ansi_escapes(QString::fromLocal8Bit(raw)).trimmed();
        const std::optional<Mp4boxProgress::Update> update = progress.feed(line);
        fuzz_check(update.has_value() == parse_mp4box_progress(line).has_value(),
                   "an update exactly for progress lines", line);
        if (!update)
            continue;
        fuzz_check(update->overall >= 0.0 && update->overall <= 100.0, "overall stays within 0-100",
                   line);
        // An equal figure passes: 40 after 40 is accepted, 39 after 40 is not. Lines without an
        // update leave the last figure as it was.
        fuzz_check(update->overall >= last, "overall never goes down",
                   QStringLiteral("%1 after %2 at %3").arg(update->overall).arg(last).arg(line));
        last = update->overall;
    }
    return 0;
}
