// Days-from-civil conversions (Hinnant's algorithms) and the GPS week.
#include "utc_time.h"

namespace qtx::sim {
namespace {

// Converts between Unix milliseconds, UTC calendar fields and GPS week time. Both calendar
// directions count days in 400-year eras of 146097 days whose years start in March, which puts the
// leap day last. Divisions that may see a negative number go through FloorDiv, so instants before
// an epoch still leave remainders of zero or more.
constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;
constexpr int64_t kGpsEpochUnixMs = 315964800LL * 1000;  // 1980-01-06 00:00:00

// Rounds down where / rounds toward zero: FloorDiv(-1, 1000) is -1, not 0. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0, so 1 March gives day 0 and 1 January, month 10, gives (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

int64_t UnixMsFromUtc(UtcDateTime utc) {
  const int64_t days = DaysFromCivil(utc.year, utc.month, utc.day);
  return days * kMsPerDay +
         ((static_cast<int64_t>(utc.hour) * 60 + utc.minute) * 60 + utc.second) * 1000 +
         utc.millisecond;
}

UtcDateTime UtcFromUnixMs(int64_t unixMs) {
  const int64_t days = FloorDiv(unixMs, kMsPerDay);
  const int64_t msOfDay = unixMs - days * kMsPerDay;
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, or the last day of a leap year would spill
  // into the next: day 1460 gives 1459 / 365 = 3, not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  UtcDateTime utc;
  utc.year = static_cast<int32_t>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
  utc.month = static_cast<uint8_t>(m);
  utc.day = static_cast<uint8_t>(d);
  utc.hour = static_cast<uint8_t>(msOfDay / 3600000);
  utc.minute = static_cast<uint8_t>(msOfDay / 60000 % 60);
  utc.second = static_cast<uint8_t>(msOfDay / 1000 % 60);
  utc.millisecond = static_cast<uint16_t>(msOfDay % 1000);
  return utc;
}

int32_t GpsWeek(int64_t unixMs) {
  const int64_t gpsMs = unixMs - kGpsEpochUnixMs + kGpsLeapSeconds * 1000LL;
  return static_cast<int32_t>(FloorDiv(gpsMs, kMsPerWeek));
}

uint32_t GpsTimeOfWeekMs(int64_t unixMs) {
  const int64_t gpsMs = unixMs - kGpsEpochUnixMs + kGpsLeapSeconds * 1000LL;
  // Flooring keeps this within 0 to kMsPerWeek - 1, which fits 32 bits: gpsMs of -1 gives
  // 604799999, in week -1.
  const int64_t tow = gpsMs - FloorDiv(gpsMs, kMsPerWeek) * kMsPerWeek;
  return static_cast<uint32_t>(tow);
}

}  // namespace qtx::sim
