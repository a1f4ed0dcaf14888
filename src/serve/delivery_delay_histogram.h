// How late the navigation solutions arrived after their epoch, as a Prometheus histogram.
#pragma once

#include <array>
#include <cstdint>

namespace qtx::serve {

// Upper bounds in seconds; a USB receiver delivers within tens of milliseconds.
inline constexpr std::array<double, 12> kDeliveryDelayBounds{
    0.005, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.08, 0.1, 0.2, 0.5, 1.0};

struct DeliveryDelayHistogram {
  std::array<uint64_t, kDeliveryDelayBounds.size()> cumulative{};  // samples <= each bound
  uint64_t count = 0;
  double sum = 0;

  void Add(double seconds) {
    for (std::size_t i = 0; i < kDeliveryDelayBounds.size(); ++i) {
      if (seconds <= kDeliveryDelayBounds[i]) ++cumulative[i];
    }
    ++count;
    sum += seconds;
  }
};

}  // namespace qtx::serve
