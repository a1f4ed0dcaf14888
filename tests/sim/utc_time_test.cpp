// Calendar and GPS-week arithmetic of the simulated receiver, against dates worked out elsewhere.
#include "utc_time.h"

#include <gtest/gtest.h>

#include <string>

namespace qtx::sim {
namespace {

struct DateCase {
  std::string name;
  UtcDateTime utc;
  int64_t unixMs;
};

class UtcConversionTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(UtcConversionTest, RoundTripsThroughUnixMilliseconds) {
  const DateCase& c = GetParam();
  EXPECT_EQ(UnixMsFromUtc(c.utc), c.unixMs);
  EXPECT_EQ(UtcFromUnixMs(c.unixMs), c.utc);
}

INSTANTIATE_TEST_SUITE_P(
    KnownDates, UtcConversionTest,
    ::testing::Values(DateCase{"UnixEpoch", {1970, 1, 1, 0, 0, 0, 0}, 0},
                      DateCase{"LastSecondBeforeEpoch", {1969, 12, 31, 23, 59, 59, 999}, -1},
                      DateCase{"LeapDay2024", {2024, 2, 29, 23, 59, 59, 0}, 1709251199000},
                      DateCase{"DefaultEpoch", {2024, 3, 7, 9, 5, 0, 250}, 1709802300250},
                      DateCase{"NoLeapDayIn2100", {2100, 3, 1, 0, 0, 0, 0}, 4107542400000}),
    [](const auto& info) { return info.param.name; });

TEST(GpsTimeOfWeek, CountsFromSundayInGpsTime) {
  // Thursday 09:05:00 UTC: 4 days, 9 h 5 min, plus 18 leap seconds.
  EXPECT_EQ(GpsTimeOfWeekMs(1709802300000), 378318000u);
  // Saturday 23:59:42 UTC is already Sunday 00:00:00 GPS.
  EXPECT_EQ(GpsTimeOfWeekMs(UnixMsFromUtc({2024, 3, 9, 23, 59, 42, 0})), 0u);
}

}  // namespace
}  // namespace qtx::sim
