// The UTC time record handed to the system clock, filled from a NAV-PVT message.
#pragma once

#include <cstdint>

#include "gnss/nav_messages.h"
#include "gnss/system_clock.h"

namespace qtx {

// The receiver's UTC fields; milliseconds are nano / 1e6 rounded halves to even, a negative
// nano counting as 0 (999 600 000 ns gives 1000, a record the clock refuses).
SystemTime SystemTimeFromNavPvt(const NavPvt& pvt);

// The ranges the clock accepts: years 1601 to 30827, real calendar days, ms below 1000.
bool SystemTimeInRange(const SystemTime& record);

// Microseconds since 1970-01-01 00:00:00 UTC of a record that is in range.
int64_t UnixMicroseconds(const SystemTime& record);

}  // namespace qtx
