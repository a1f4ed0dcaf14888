// The virtual and the wall-time simulation clocks.
#include "sim_clock.h"

#include <thread>

namespace qtx::sim {

// Moves virtual time by positive steps alone, and measures real time from a steady-clock start to
// which deadlines are added.
void VirtualClock::Sleep(int milliseconds) { Advance(milliseconds); }

void VirtualClock::Advance(int64_t milliseconds) {
  if (milliseconds > 0) nowMs_ += milliseconds;
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

int64_t RealClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void RealClock::WaitUntil(int64_t deadlineMs) {
  // A deadline already past returns at once, so callers need not compare it with NowMs() first.
  std::this_thread::sleep_until(start_ + std::chrono::milliseconds(deadlineMs));
}

}  // namespace qtx::sim
