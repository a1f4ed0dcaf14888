// The median and the 10th and 90th percentiles of measured delays.
#pragma once

#include <optional>
#include <vector>

namespace qtx::ctl {

struct DelayStatistics {
  double median = 0;
  double p10 = 0;
  double p90 = 0;
  double Spread() const { return p90 - p10; }
};

// Percentiles by linear interpolation between the sorted values; nullopt without any value.
std::optional<DelayStatistics> ComputeDelayStatistics(std::vector<double> seconds);

}  // namespace qtx::ctl
