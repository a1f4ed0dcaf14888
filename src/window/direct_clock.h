// Setting the system clock without the time service: only for a process that holds
// CAP_SYS_TIME, and only where no time service runs on the system bus.
#pragma once

#include <cstdint>

namespace qtx {

class DirectClock {
 public:
  virtual ~DirectClock() = default;
  // True when this process holds the right to set the clock (CAP_SYS_TIME, effective).
  virtual bool MaySetClock() = 0;
  // Sets CLOCK_REALTIME to unix_us; 0 on success, otherwise the errno value.
  virtual int SetRealtime(int64_t unix_us) = 0;
};

// This process's own right and clock_settime.
class ProcessDirectClock final : public DirectClock {
 public:
  bool MaySetClock() override;
  int SetRealtime(int64_t unix_us) override;
};

}  // namespace qtx
