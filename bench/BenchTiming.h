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

} // namespace bench
