// The system's steady clock in milliseconds.
#include "device/monotonic_clock.h"

#include <chrono>

namespace qtx {

int64_t SteadyClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace qtx
