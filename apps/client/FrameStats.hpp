/*
 * Collects frame times in milliseconds and works out their mean and percentiles on request, giving
 * 0 when there are none.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bw {

// Frame times of a run, for the mean and the 99th percentile.
class FrameStats {
public:
    void reserve(size_t n) { ms_.reserve(n); }
    void add(double ms) { ms_.push_back(ms); }
    size_t count() const { return ms_.size(); }
    double mean() const {
        if (ms_.empty()) return 0;
        double s = 0;
        for (double v : ms_) s += v;
        return s / static_cast<double>(ms_.size());
    }
    // Nearest-rank percentile.
    double percentile(double p) const {
        if (ms_.empty()) return 0;
        // Sorts a copy, so the samples keep the order they were added in.
        std::vector<double> sorted = ms_;
        std::sort(sorted.begin(), sorted.end());
        // For p = 50 and 5 samples, ceil(2.5) is rank 3, index 2. The clamps keep p = 0 on the
        // first sample and large p on the last.
        size_t rank = static_cast<size_t>(std::max(1.0, std::ceil(p / 100.0 * static_cast<double>(sorted.size()))));
        return sorted[std::min(rank, sorted.size()) - 1];
    }

private:
    std::vector<double> ms_;
};

}  // namespace bw
