/*
 * Keeps the newest samples in a ring that grows to capacity_ and then overwrites the oldest entry,
 * and picks percentiles out of a copy so that the ring's order survives.
 */
#include "frontend/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace frontend {

void FrameStats::add(double s) {
    if (samples_.size() < capacity_) {
        samples_.push_back(s);
    } else {
        samples_[next_] = s;
        next_ = (next_ + 1) % capacity_;
    }
}

double FrameStats::percentile(double q) const {
    if (samples_.empty()) return 0;
    std::vector<double> v = samples_;
    size_t rank = static_cast<size_t>(std::ceil(q * v.size()));
    // For 10 samples q = 0.5 gives rank 5, index 4; q = 0 gives rank 0, which the clamp lifts to
    // the smallest sample.
    rank = std::clamp<size_t>(rank, 1, v.size()) - 1;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rank), v.end());
    return v[rank];
}

}  // namespace frontend
