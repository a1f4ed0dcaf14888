// The simulation's sense of time: a virtual clock that tests advance by hand, or the wall clock.
#pragma once

#include <chrono>
#include <cstdint>

#include "device/monotonic_clock.h"
#include "device/sleeper.h"

namespace qtx::sim {

// Milliseconds since the simulation started; what every simulated device schedules against,
// and the window's steady clock in the tests and the demo.
class SimClock : public qtx::MonotonicClock {
 public:
  // Blocks the caller until NowMs() reaches deadlineMs, as a read waiting for a report would.
  // A virtual clock cannot move by itself, so it returns at once.
  virtual void WaitUntil(int64_t deadlineMs) = 0;
};

// Time that moves only when a test says so. As a Sleeper it turns the window's pauses into
// virtual time, so a settings load or a factory reset costs no wall time.
class VirtualClock final : public SimClock, public qtx::Sleeper {
 public:
  int64_t NowMs() const override { return nowMs_; }
  void WaitUntil(int64_t /*deadlineMs*/) override {}
  void Sleep(int milliseconds) override;

  // Negative steps are ignored: time never runs backwards.
  void Advance(int64_t milliseconds);

 private:
  int64_t nowMs_ = 0;
};

// The steady wall clock, for the demo.
class RealClock final : public SimClock {
 public:
  RealClock();
  int64_t NowMs() const override;
  void WaitUntil(int64_t deadlineMs) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qtx::sim
