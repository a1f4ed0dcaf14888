// Setting the system clock without the time service.
#include "direct_clock.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace qtx {

// Asks the kernel for the calling thread's effective capabilities, and sets the realtime clock
// from microseconds, reporting errno.
bool ProcessDirectClock::MaySetClock() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  // Version 3 splits the capability set over several 32-bit words, hence an array indexed by
  // CAP_TO_INDEX.
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

int ProcessDirectClock::SetRealtime(int64_t unix_us) {
  timespec target{};
  target.tv_sec = static_cast<time_t>(unix_us / 1'000'000);
  target.tv_nsec = static_cast<long>(unix_us % 1'000'000) * 1'000;
  // Division truncates toward zero, but tv_nsec may not be negative: -1 us gives 0 s and -1000 ns,
  // corrected to -1 s and 999999000 ns.
  if (target.tv_nsec < 0) {
    target.tv_sec -= 1;
    target.tv_nsec += 1'000'000'000;
  }
  return clock_settime(CLOCK_REALTIME, &target) == 0 ? 0 : errno;
}

}  // namespace qtx
