#pragma once

// Side-by-side timing for the benchmarks: medians of alternating rounds, one result line each.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

template <typename T> double median(std::vector<T> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return double(values[values.size() / 2]);
}

// Runs ours and the baseline alternately, rounds times each, and returns the ratio of the
// median times (ours / baseline), so that both see the same machine load.
template <typename Ours, typename Baseline>
double median_ratio(int rounds, Ours&& ours, Baseline&& baseline) {
    std::vector<qint64> ours_ns, baseline_ns;
    auto time = [](auto& fn) {
        QElapsedTimer timer;
        timer.start();
        fn();
        return timer.nsecsElapsed();
    };
    for (int i = 0; i < rounds; ++i) {
        ours_ns.push_back(time(ours));
        baseline_ns.push_back(time(baseline));
    }
    const double b = median(baseline_ns);
    std::printf("  ours %.3f ms, baseline %.3f ms (median of %d)\n", median(ours_ns) / 1e6, b / 1e6,
                rounds);
    return median(ours_ns) / b;
}

// "bench <name>: <value> (goal <= <goal>)", the goal with one decimal, or two where it has them
// (1.15).
inline void report(const char* name, double value, double goal) {
    char goal_text[32];
    std::snprintf(goal_text, sizeof goal_text, "%.2f", goal);
    if (char* end = goal_text + std::strlen(goal_text) - 1; *end == '0')
        *end = '\0';
    std::printf("bench %s: %.2f (goal <= %s)\n", name, value, goal_text);
    std::fflush(stdout);
}

} // namespace bench
