#pragma once

// Timing helpers shared by the benchmark programs: medians, because single runs on a shared machine are
// noise.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

/// The median of \a values, any container of numbers (0 when there are none).
template <typename Container> double median(const Container& values) {
    std::vector<double> sorted(values.begin(), values.end());
    if (sorted.empty())
        return 0.0;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

/// Median wall time of a few runs of \a work, in milliseconds; \a after runs untimed after each run.
inline double timeIt(const std::function<void()>& work, int runs = 5,
                     const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (after)
            after();
    }
    return median(times);
}

/// Our operation and its baseline timed in alternation, so that both see the same machine.
struct SideBySide {
    double ours = 0;     // median time of ours
    double base = 0;     // median time of the baseline
    double ratio = 0;    // ours / base of the medians
    double minRatio = 0; // smallest and largest ratio of one pair
    double maxRatio = 0;
};

/// Runs \a ours then \a base, \a pairs times, each timed by \a clock (milliseconds); \a after runs untimed
/// after each of them.
inline SideBySide sideBySide(const std::function<void()>& ours, const std::function<void()>& base, int pairs,
                             const std::function<double()>& clock, const std::function<void()>& after = {}) {
    std::vector<double> oursTimes;
    std::vector<double> baseTimes;
    std::vector<double> ratios;
    auto timed = [&clock, &after](const std::function<void()>& work) {
        const double start = clock();
        work();
        const double spent = clock() - start;
        if (after)
            after();
        return spent;
    };
    for (int i = 0; i < pairs; ++i) {
        oursTimes.push_back(timed(ours));
        baseTimes.push_back(timed(base));
        if (baseTimes.back() > 0)
            ratios.push_back(oursTimes.back() / baseTimes.back());
    }
    SideBySide r;
    r.ours = median(oursTimes);
    r.base = median(baseTimes);
    r.ratio = r.base > 0 ? r.ours / r.base : 0;
    if (!ratios.empty()) {
        r.minRatio = *std::min_element(ratios.begin(), ratios.end());
        r.maxRatio = *std::max_element(ratios.begin(), ratios.end());
    }
    return r;
}

} // namespace bench
