// Closing the window: the receiver's navigation messages are switched off, then both device
// handles are released once, and a device already gone gets nothing.
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using ReportList = std::vector<std::vector<uint8_t>>;

// The three CFG-MSG reports with rate 0, NAV-SAT first.
const ReportList kMessagesOff = NavigationRateCommands(0);

class Shutdown : public WindowTest {
 protected:
  // A window with device opened on it and its settings loaded, as start-up leaves it.
  sim::SimDevice& OpenAndLoad(uint16_t release = 0x0108) {
    sim::SimDevice& device = AddDevice(family::kProductId7308, u"QTX00001", release);
    TestableForm& window = BuildWindow();
    State().LastEnableState = kSet;
    window.EnableDeviceControls(kClear);
    OpenWithoutDiscovery(device);
    window.LoadDeviceSettings();
    window.Timer->start();
    device.ClearReceivedReports();
    return device;
  }
};

TEST_F(Shutdown, LoadedDeviceGetsItsMessagesSwitchedOffThenBothHandlesClose) {
  sim::SimDevice& device = OpenAndLoad();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  ASSERT_EQ(sim.bus.OpenHandleCount(device), 2u);

  CloseWindow();

  // The device records only what reached it over a live handle: these went out before closing.
  EXPECT_EQ(device.ReceivedReports(), kMessagesOff);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
  EXPECT_EQ(State().LastResult, 1);
  EXPECT_FALSE(form->Timer->isActive());
  EXPECT_EQ(State().DeviceListReady, kClear);
}

TEST_F(Shutdown, ClosingTheShownWindowRunsTheShutDownOnce) {
  sim::SimDevice& device = OpenAndLoad();
  form->show();

  form->close();

  EXPECT_EQ(device.ReceivedReports(), kMessagesOff);
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
  EXPECT_EQ(sim.bus.CloseCount(), 2u);
}

// Depends on the poll loop closing the handles of a device that is gone.
TEST_F(Shutdown, PollLoopUnplugNoticedSendsNothingAndClosesNothingTwice) {
  sim::SimDevice& device = OpenAndLoad();
  sim.bus.Unplug(device);
  Tick();
  ASSERT_EQ(State().DeviceOpen, kClear);
  ASSERT_EQ(sim.bus.CloseCount(), 2u);

  CloseWindow();

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_EQ(sim.bus.CloseCount(), 2u);
  EXPECT_EQ(sim.bus.DoubleCloseCount(), 0u);
  EXPECT_EQ(sim.bus.InvalidCloseCount(), 0u);
}

TEST_F(Shutdown, UnpluggedBeforeThePollLoopNoticedStillClosesEachHandleOnce) {
  sim::SimDevice& device = OpenAndLoad();
  sim.bus.Unplug(device);

  CloseWindow();

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
  EXPECT_EQ(sim.bus.CloseCount(), 2u);
}

TEST_F(Shutdown, RefusedFirmwareGetsNothingButItsHandlesClose) {
  sim::SimDevice& device = OpenAndLoad(0x0200);
  ASSERT_EQ(State().SettingsLoaded, kClear);

  CloseWindow();

  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
  EXPECT_EQ(sim.bus.CloseCount(), 2u);
}

TEST_F(Shutdown, WithoutADeviceNothingIsClosed) {
  BuildWindow();

  CloseWindow();

  EXPECT_EQ(sim.bus.CloseCount(), 0u);
  EXPECT_EQ(sim.bus.InvalidCloseCount(), 0u);
  EXPECT_FALSE(form->Timer->isActive());
}

// Depends on discovery opening the device at start-up.
TEST_F(Shutdown, StartedWithDiscoveryThenClosedSwitchesOffAndReleasesEverything) {
  sim::SimDevice& device = AddDevice();
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  device.ClearReceivedReports();

  CloseWindow();

  EXPECT_EQ(device.ReceivedReports(), kMessagesOff);
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

}  // namespace
}  // namespace qtx::testing
