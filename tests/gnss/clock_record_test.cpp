// The clock's time record from NAV-PVT: milliseconds, range checks and the epoch conversion.
#include "gnss/clock_record.h"

#include <gtest/gtest.h>

#include "support/system_time_matcher.h"

namespace qtx {
namespace {

// Sets valid to 0x37 for each caller, so the conversion tests differ only in date, time and nano.
// nano is signed, which lets a row pass a negative fraction.
NavPvt PvtAt(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t min, uint8_t sec,
             int32_t nano) {
  NavPvt pvt;
  pvt.year = year;
  pvt.month = month;
  pvt.day = day;
  pvt.hour = hour;
  pvt.min = min;
  pvt.sec = sec;
  pvt.valid = 0x37;
  pvt.nano = nano;
  return pvt;
}

// Takes 16-bit fields where PvtAt has 8-bit ones, so a range test can pass values such as 1000
// milliseconds unclipped. The member between month and day is not set here.
SystemTime Record(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                  uint16_t minute = 0, uint16_t second = 0, uint16_t ms = 0) {
  SystemTime r;
  r.wYear = year;
  r.wMonth = month;
  r.wDay = day;
  r.wHour = hour;
  r.wMinute = minute;
  r.wSecond = second;
  r.wMilliseconds = ms;
  return r;
}

TEST(SystemTimeFromNavPvt, CopiesTheUtcFields) {
  const SystemTime r = SystemTimeFromNavPvt(PvtAt(2024, 3, 7, 9, 5, 2, 123456789));
  // The 0 is the member between month and day. 123456789 ns is 123.456789 ms, which gives 123.
  EXPECT_THAT(r, testing::SystemTimeIs(SystemTime{2024, 3, 0, 7, 9, 5, 2, 123}));
}

TEST(SystemTimeFromNavPvt, MillisecondsRoundHalvesToEven) {
  struct Case {
    const char* name;
    int32_t nano;
    uint16_t ms;
  };
  const Case cases[] = {
      {"NegativeCountsAsZero", -2'000'000, 0},
      {"SmallNegative", -1, 0},
      {"RoundsDown", 123'456'789, 123},
      {"RoundsUp", 123'500'001, 124},
      {"HalfToEvenDown", 122'500'000, 122},
      {"HalfToEvenUp", 123'500'000, 124},
      {"HalfOfTheFirstMillisecond", 500'000, 0},
      {"ReachesAWholeSecond", 999'600'000, 1000},
      {"LargestNano", 2'147'483'647, 2147},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemTimeFromNavPvt(PvtAt(2024, 3, 7, 9, 5, 2, c.nano)).wMilliseconds, c.ms);
  }
}

// The day limit follows the Gregorian leap rule: 1900 divides by 100 but not by 400 and has no 29
// February, while 2000 has one. A second of 60 is refused even on a date that had a leap second.
TEST(SystemTimeInRange, AcceptsOnlyRealTimes) {
  struct Case {
    const char* name;
    SystemTime record;
    bool ok;
  };
  const Case cases[] = {
      {"Ordinary", Record(2024, 3, 7, 9, 5, 2, 123), true},
      {"LastMomentOfADay", Record(2024, 12, 31, 23, 59, 59, 999), true},
      {"WholeSecondOfMilliseconds", Record(2024, 3, 7, 9, 5, 2, 1000), false},
      {"MonthZero", Record(2024, 0, 7), false},
      {"Month13", Record(2024, 13, 7), false},
      {"DayZero", Record(2024, 3, 0), false},
      {"April31", Record(2024, 4, 31), false},
      {"LeapDay", Record(2024, 2, 29), true},
      {"NoLeapDayIn2023", Record(2023, 2, 29), false},
      {"NoLeapDayIn1900", Record(1900, 2, 29), false},
      {"LeapDayIn2000", Record(2000, 2, 29), true},
      {"Hour24", Record(2024, 3, 7, 24), false},
      {"Minute60", Record(2024, 3, 7, 9, 60), false},
      {"LeapSecond", Record(2016, 12, 31, 23, 59, 60), false},
      {"FirstYear", Record(1601, 1, 1), true},
      {"BeforeFirstYear", Record(1600, 12, 31, 23, 59, 59, 999), false},
      {"LastYear", Record(30827, 12, 31, 23, 59, 59, 999), true},
      {"AfterLastYear", Record(30828, 1, 1), false},
      {"AllZero", Record(0, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemTimeInRange(c.record), c.ok);
  }
}

// Times before 1970 are negative: 1601 starts 134,774 days earlier, and 134,774 * 86,400 s is
// 11,644,473,600 s. The two rows around 29 February 2000 lie one second apart, so a miscounted
// leap day would show there.
TEST(UnixMicroseconds, MatchesKnownInstants) {
  struct Case {
    const char* name;
    SystemTime record;
    int64_t us;
  };
  const Case cases[] = {
      {"Epoch", Record(1970, 1, 1), 0},
      {"Example", Record(2024, 3, 7, 9, 5, 2, 123), 1'709'802'302'123'000},
      {"LeapDay2000", Record(2000, 2, 29, 23, 59, 59), 951'868'799'000'000},
      {"DayAfterLeapDay", Record(2000, 3, 1), 951'868'800'000'000},
      {"FirstYear", Record(1601, 1, 1), -11'644'473'600'000'000},
      {"LastYear", Record(30827, 12, 31, 23, 59, 59, 999), 910'670'515'199'999'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnixMicroseconds(c.record), c.us);
  }
}

}  // namespace
}  // namespace qtx
