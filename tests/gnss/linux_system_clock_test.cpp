// The Linux clock refuses impossible records before it asks anyone to set the time.
#include "gnss/linux_system_clock.h"

#include <gtest/gtest.h>

#include "gnss/clock_record.h"

namespace qtx {
namespace {

// Only refused records are passed here: a valid one would ask to change this machine's clock.
TEST(LinuxSystemClock, RefusesOutOfRangeRecordsWithoutAsking) {
  struct Case {
    const char* name;
    SystemTime record;
  };
  SystemTime month13{2024, 13, 0, 7, 9, 5, 2, 0};
  SystemTime ms1000{2024, 3, 0, 7, 9, 5, 2, 1000};
  SystemTime zero{};
  const Case cases[] = {{"Month13", month13}, {"WholeSecondOfMs", ms1000}, {"AllZero", zero}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(SystemTimeInRange(c.record));
    LinuxSystemClock clock;
    EXPECT_FALSE(clock.SetSystemTime(c.record));
  }
}

}  // namespace
}  // namespace qtx
