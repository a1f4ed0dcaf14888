// A steady clock in milliseconds, for how long ago something arrived; never the time of day.
#pragma once

#include <cstdint>

namespace qtx {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Milliseconds from an origin of the clock's own; never goes back.
  virtual int64_t NowMs() const = 0;
};

// The system's steady clock.
class SteadyClock final : public MonotonicClock {
 public:
  int64_t NowMs() const override;
};

}  // namespace qtx
