#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// A property that does not hold is a finding: say which and stop, so libFuzzer keeps the input.
inline void fuzz_check(bool holds, const char* property, const QString& detail = QString()) {
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\n%s\n", property, qUtf8Printable(detail));
    std::abort();
}
