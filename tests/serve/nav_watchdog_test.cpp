// The silence rule for NAV-PVT: five seconds, or half an epoch past a missed one.
#include "nav_watchdog.h"

#include <gtest/gtest.h>

namespace qtx::serve {
namespace {

// Feeds a NavWatchdog hand-picked millisecond times instead of a real clock, so limits can be
// checked right at their edges. An Expired call that answers true also restarts the wait, which
// makes the order of calls part of each test.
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
  EXPECT_TRUE(watchdog.Expired(11000));
}

TEST(NavWatchdogTest, EachNavPvtPostponesIt) {
  NavWatchdog watchdog;
  watchdog.Start(0);
  watchdog.OnNavPvt(4000);
  EXPECT_FALSE(watchdog.Expired(8999));
  EXPECT_TRUE(watchdog.Expired(9000));
}

// The epochs at 1040 and 2040 show an interval of 1000, so the limit is 2040 + 1500 = 3540. The
// next one is 3540 + 5000 = 8540.
TEST(NavWatchdogTest, OnceTheEpochsShowTheirIntervalHalfAnEpochPastAMissedOneIsASilence) {
  NavWatchdog watchdog;
  watchdog.Start(0);
  watchdog.OnNavPvt(1040);
  watchdog.OnNavPvt(2040);
  EXPECT_FALSE(watchdog.Expired(3539));
  EXPECT_TRUE(watchdog.Expired(3540));
  EXPECT_FALSE(watchdog.Expired(5000)) << "after its own switch-on it waits the long limit again";
  EXPECT_TRUE(watchdog.Expired(8540));
}

// The gaps here are 0 and 1 ms; the limit still stays 500 ms after the last epoch, at 3501.
TEST(NavWatchdogTest, ABacklogOfEpochsInOneReadIsNoInterval) {
  NavWatchdog watchdog;
  watchdog.Start(0);
  watchdog.OnNavPvt(3000);
  watchdog.OnNavPvt(3000);
  watchdog.OnNavPvt(3001);
  EXPECT_FALSE(watchdog.Expired(3400));
  EXPECT_TRUE(watchdog.Expired(3501)) << "never less than the floor";
}

}  // namespace
}  // namespace qtx::serve
