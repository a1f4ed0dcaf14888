// Searching on a platform that reports plug events: a search tick walks the interfaces only
// after a plug or unplug, or once 2 s have passed since the last walk, and a device plugged in
// is still opened by the next tick.
#include <QLabel>
#include <gtest/gtest.h>

#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class SearchWalk : public WindowTest {
 protected:
  void SetUp() override {
    sim.bus.SetSignalsPlugEvents(true);
    sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KB");
    StartWindow();
    // The start-up walked at time 0; a tick 100 ms later has nothing to walk for.
    Tick(100);
  }
};

TEST_F(SearchWalk, WithoutAPlugEventNoTickWalksBeforeTwoSeconds) {
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 18; ++i) Tick(100);  // up to 1.9 s
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
}

TEST_F(SearchWalk, TwoSecondsAfterTheLastWalkATickWalksAgain) {
  const int enumerations = sim.bus.EnumerationCount();
  for (int i = 0; i < 18; ++i) Tick(100);
  Tick(100);  // 2 s after the start-up's walk
  // The list is rebuilt and the device searched for, as on every walking tick, over one walk.
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
}

TEST_F(SearchWalk, ADevicePluggedInIsOpenedAndLoadedByTheNextTick) {
  Tick(100);
  sim::SimDevice& device = AddDevice();
  const int enumerations = sim.bus.EnumerationCount();
  Tick(100);
  // One walk served both: the rebuilt list shows the device the search opened.
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 1);
  EXPECT_EQ(form->lblSerialNumber->text(), QStringLiteral(" QTX00001"));
  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
}

TEST_F(SearchWalk, ADeviceUnpluggedAndPluggedInAgainIsFoundByTheTickAfterTheEvent) {
  sim::SimDevice& device = AddDevice();
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  sim.bus.Unplug(device);
  Tick(10);  // the read fails: back to searching
  Tick(100);
  EXPECT_EQ(State().DeviceOpen, kClear);
  const int enumerations = sim.bus.EnumerationCount();
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations);
  sim.bus.Plug(device);
  Tick(100);
  EXPECT_EQ(State().DeviceOpen, kSet);
}

}  // namespace
}  // namespace qtx::testing
