#pragma once
// Frame times of the last N frames, with the median and the 99th percentile.
#include <cstddef>
#include <vector>

namespace frontend {

class FrameStats {
  public:
    explicit FrameStats(size_t capacity = 600) : capacity_(capacity) {}
    void add(double seconds);
    size_t count() const { return samples_.size(); }
    double median() const { return percentile(0.5); }
    double p99() const { return percentile(0.99); }
    // Nearest-rank percentile of the samples kept (0 when there are none).
    double percentile(double q) const;
    void clear() { samples_.clear(), next_ = 0; }

  private:
    size_t capacity_;
    size_t next_ = 0;
    std::vector<double> samples_;
};

}  // namespace frontend
