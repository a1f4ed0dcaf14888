// The simulation's sense of time: a virtual clock that tests advance by hand, or the wall clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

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
  // The CLOCK_MONOTONIC instant of simulation time ms, for a timer the kernel fires then;
  // nothing for a clock the kernel does not follow (the virtual one).
  virtual std::optional<std::chrono::nanoseconds> MonotonicAt(int64_t /*ms*/) const {
    return std::nullopt;
  }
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
  // Simulation time 0 is start, a steady-clock instant.
  explicit RealClock(std::chrono::steady_clock::time_point start) : start_(start) {}
  int64_t NowMs() const override;
  void WaitUntil(int64_t deadlineMs) override;
  std::optional<std::chrono::nanoseconds> MonotonicAt(int64_t ms) const override {
    return (start_ + std::chrono::milliseconds(ms)).time_since_epoch();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qtx::sim
