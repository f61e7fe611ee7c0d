#pragma once

// The start-up figures the start-up benchmark reads from quillane and from its baseline program,
// printed by both in the same way.

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace quillane {

// Resident memory of this process in KiB; 0 where the system does not tell (Linux only for now).
inline long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Prints "startup_probe ms=<since main> rss_kib=<resident memory>" on standard output.
inline void print_startup_probe(const QElapsedTimer& since_main) {
    std::printf("startup_probe ms=%.3f rss_kib=%ld\n", double(since_main.nsecsElapsed()) / 1e6,
                resident_kib());
    std::fflush(stdout);
}

} // namespace quillane
