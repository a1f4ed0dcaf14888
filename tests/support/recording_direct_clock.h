// The direct way to the clock, as a test sets it up: whether the process holds the right, and
// every time it was asked to set, never touching the real clock.
#pragma once

#include <cstdint>
#include <vector>

#include "direct_clock.h"

namespace qtx::testing {

class RecordingDirectClock final : public DirectClock {
 public:
  explicit RecordingDirectClock(bool mayset) : may_(mayset) {}
  bool MaySetClock() override { return may_; }
  int SetRealtime(int64_t unix_us) override {
    set_.push_back(unix_us);
    return 0;
  }
  const std::vector<int64_t>& Set() const { return set_; }

 private:
  bool may_;
  std::vector<int64_t> set_;
};

}  // namespace qtx::testing
