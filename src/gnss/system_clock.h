// The computer's clock, set from GNSS time on the user's request.
#pragma once

#include <cstdint>

namespace qtx {

// A UTC time record shaped like the platform's SYSTEMTIME: eight unsigned 16-bit members.
struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;  // ignored when the time is set
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

class SystemClock {
 public:
  virtual ~SystemClock() = default;
  // Sets the system clock to the UTC time in record. Refuses a record that is out of range
  // (month 13, 1000 ms, ...). Returns true when the clock was set.
  virtual bool SetSystemTime(const SystemTime& record) = 0;
};

}  // namespace qtx
