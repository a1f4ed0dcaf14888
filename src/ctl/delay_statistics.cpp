// Sorting once and reading three percentiles off the sorted delays.
#include "delay_statistics.h"

#include <algorithm>
#include <cmath>

namespace qtx::ctl {
namespace {

// Reads the median, p10 and p90 off one sorted copy by interpolating between neighbours: for five
// values and fraction 0.9 the position is 3.6, so the result lies 0.6 of the way from sorted[3] to
// sorted[4].
double Percentile(const std::vector<double>& sorted, double fraction) {
  const double position = fraction * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double weight = position - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

}  // namespace

std::optional<DelayStatistics> ComputeDelayStatistics(std::vector<double> seconds) {
  // Percentile needs a value: size() - 1 would wrap around on an empty vector.
  if (seconds.empty()) return std::nullopt;
  std::sort(seconds.begin(), seconds.end());
  return DelayStatistics{Percentile(seconds, 0.5), Percentile(seconds, 0.1), Percentile(seconds, 0.9)};
}

}  // namespace qtx::ctl
