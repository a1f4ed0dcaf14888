// Calendar arithmetic for the simulated receiver: Unix milliseconds to UTC fields and GPS week time.
#pragma once

#include <cstdint>

namespace qtx::sim {

struct UtcDateTime {
  int32_t year = 1970;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t millisecond = 0;
  friend bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

inline constexpr int32_t kGpsLeapSeconds = 18;  // GPS minus UTC since 2017
inline constexpr int64_t kMsPerWeek = 7LL * 24 * 3600 * 1000;

// Milliseconds since 1970-01-01 00:00:00 UTC of a proleptic Gregorian date and time.
int64_t UnixMsFromUtc(UtcDateTime utc);
UtcDateTime UtcFromUnixMs(int64_t unixMs);

// GPS time of week in ms (NAV iTOW) of a UTC instant.
uint32_t GpsTimeOfWeekMs(int64_t unixMs);
// GPS week number (not folded to 10 bits) of a UTC instant.
int32_t GpsWeek(int64_t unixMs);

}  // namespace qtx::sim
