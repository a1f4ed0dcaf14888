// The system clock on Linux: the desktop's time service first, clock_settime as the fallback.
#pragma once

#include <QObject>
#include <cstdint>

#include "gnss/system_clock.h"

namespace qtx {

class LinuxSystemClock final : public SystemClock {
 public:
  // Refuses a record out of range or a request while the previous one is still unanswered;
  // otherwise hands the time to the time service without waiting and returns true. The service
  // asks the user for the right; when it refuses, the clock is set directly, which succeeds
  // only where this process holds CAP_SYS_TIME.
  bool SetSystemTime(const SystemTime& record) override;

 private:
  void SetDirectly(int64_t unix_us, int64_t monotonic_us_at_request);

  bool request_pending_ = false;
  QObject replies_;  // owns the reply watchers; destroyed first, so no reply outlives us
};

}  // namespace qtx
