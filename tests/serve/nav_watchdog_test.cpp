// The five-second silence rule for NAV-PVT.
#include "serve/nav_watchdog.h"

#include <gtest/gtest.h>

namespace qtx::serve {
namespace {

// Passes invented millisecond times to NavWatchdog, so no test has to wait. Start and OnNavPvt set
// the moment from which 5000 ms are counted, and Expired reports the end of that span and begins a
// new one.
TEST(NavWatchdogTest, NothingIsDueBeforeStartOrAfterStop) {
  NavWatchdog watchdog;
  EXPECT_FALSE(watchdog.Expired(100'000));
  watchdog.Start(0);
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Expired(100'000));
}

TEST(NavWatchdogTest, FiveSecondsWithoutNavPvtAfterOpeningIsDueOnce) {
  NavWatchdog watchdog;
  watchdog.Start(1000);
  EXPECT_FALSE(watchdog.Expired(5999));
  EXPECT_TRUE(watchdog.Expired(6000));
  EXPECT_FALSE(watchdog.Expired(6001)) << "counted again from the renewed switch-on";
  // Counted from the report at 6000, not from the start at 1000: 6000 + 5000 = 11000.
  EXPECT_TRUE(watchdog.Expired(11000));
}

TEST(NavWatchdogTest, EachNavPvtPostponesIt) {
  NavWatchdog watchdog;
  watchdog.Start(0);
  watchdog.OnNavPvt(4000);
  EXPECT_FALSE(watchdog.Expired(8999));
  // The message at 4000 moves the limit from 5000 to 9000.
  EXPECT_TRUE(watchdog.Expired(9000));
}

}  // namespace
}  // namespace qtx::serve
