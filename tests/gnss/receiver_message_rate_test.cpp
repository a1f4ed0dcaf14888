// The receiver message-rate command as the simulated device receives it, and its send guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using ReportList = std::vector<std::vector<uint8_t>>;

// Base of the parameterised suites below, which differ in what they vary: the state flags, the
// message bytes or the device's report length.
class ReceiverMessageRate : public WindowTest {
 protected:
  // A window with device open and its settings loaded, set up without the load procedure.
  sim::SimDevice& OpenLoaded(uint16_t featureReportLength = 65) {
    sim::DeviceIdentity identity =
        sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001", 0x0108);
    // The length belongs to the device's identity, so it is set before the device joins the bus.
    identity.featureReportLength = featureReportLength;
    sim::SimDevice& device = sim.bus.AddDevice(identity);
    BuildWindow();
    OpenWithoutDiscovery(device);
    // Discovery and loading are bypassed, so the flag is set by hand; without it the guard would
    // hold back every command in these tests.
    State().SettingsLoaded = kSet;
    return device;
  }
};

struct GuardCase {
  const char* name;
  Flag deviceOpen;
  Flag settingsLoaded;
  Flag deviceListReady;
  bool sends;
};

class ReceiverMessageRateGuard : public ReceiverMessageRate,
                                 public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ReceiverMessageRateGuard, SendsOnlyWithTheDeviceOpenAndItsSettingsLoaded) {
  const GuardCase& c = GetParam();
  sim::SimDevice& device = OpenLoaded();
  // OpenLoaded has set up a state in which sending is allowed, so the flags of the case are
  // written after it and replace that state.
  State().DeviceOpen = c.deviceOpen;
  State().SettingsLoaded = c.settingsLoaded;
  State().DeviceListReady = c.deviceListReady;
  // 42 is a marker that neither outcome of a send produces: success records 1 and failure 0. If it
  // is still there afterwards, the guard returned before trying to send.
  State().LastResult = 42;

  form->SetReceiverMessageRate(0x01, 0x07, 1);

  EXPECT_EQ(device.ReceivedReports().size(), c.sends ? 1u : 0u);
  EXPECT_EQ(State().LastResult, c.sends ? 1 : 42);
}

// Each of the two required flags is also tried alone, so a guard that checked just one of them
// would fail. The last function turns the case name into the test name, which is why the names are
// single words without spaces.
INSTANTIATE_TEST_SUITE_P(
    Flags, ReceiverMessageRateGuard,
    ::testing::Values(GuardCase{"NothingSet", kClear, kClear, kSet, false},
                      GuardCase{"OpenNotLoaded", kSet, kClear, kSet, false},
                      GuardCase{"LoadedNotOpen", kClear, kSet, kSet, false},
                      GuardCase{"OpenAndLoaded", kSet, kSet, kSet, true},
                      // The device list being rebuilt does not hold this command back.
                      GuardCase{"OpenAndLoadedListNotReady", kSet, kSet, kClear, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BytesCase {
  const char* name;
  uint8_t messageClass;
  uint8_t messageId;
  uint8_t rate;
};

class ReceiverMessageRateBytes : public ReceiverMessageRate,
                                 public ::testing::WithParamInterface<BytesCase> {};

TEST_P(ReceiverMessageRateBytes, CarriesCfgMsgWithoutSyncOrChecksum) {
  const BytesCase& c = GetParam();
  sim::SimDevice& device = OpenLoaded();

  form->SetReceiverMessageRate(c.messageClass, c.messageId, c.rate);

  // Comparing whole lists checks each byte of the report, its length, and that exactly one report
  // went out.
  const ReportList reports = {RateCommand(c.messageClass, c.messageId, c.rate)};
  EXPECT_EQ(device.ReceivedReports(), reports);
}

// The values pass through unchecked: rate 0, which turns a message off, and the largest rate 0xFF
// are sent as given, as is a class other than NAV.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReceiverMessageRateBytes,
    ::testing::Values(
        BytesCase{"NavSatEverySolution", 0x01, 0x35, 1},
        BytesCase{"NavClockEveryTenth", 0x01, 0x22, 10},
        BytesCase{"NavPvtOff", 0x01, 0x07, 0},
        BytesCase{"AnyClassIdAndRate", 0xF0, 0x04, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
  const char* name;
  uint16_t featureReportLength;
  bool sends;
};

class ReceiverMessageRateLength : public ReceiverMessageRate,
                                  public ::testing::WithParamInterface<LengthCase> {};

// 14 bytes is the shortest report that carries the command. Below that nothing is sent, rather
// than a truncated message; above it the report has the device's own length, such as 200, and not
// a fixed 65.
TEST_P(ReceiverMessageRateLength, GoesOutAtTheDevicesLengthOnlyWhenTheMessageFits) {
  const LengthCase& c = GetParam();
  sim::SimDevice& device = OpenLoaded(c.featureReportLength);

  form->SetReceiverMessageRate(0x01, 0x35, 10);

  // Returns before RateCommand is asked for a report too short to hold the message.
  if (!c.sends) {
    EXPECT_TRUE(device.ReceivedReports().empty());
    return;
  }
  const ReportList expected = {RateCommand(0x01, 0x35, 10, c.featureReportLength)};
  EXPECT_EQ(device.ReceivedReports(), expected);
}

// 13 and 14 sit on either side of the limit; 0 stands for a device that reports no feature report
// length.
INSTANTIATE_TEST_SUITE_P(Lengths, ReceiverMessageRateLength,
                         ::testing::Values(LengthCase{"Zero", 0, false},
                                           LengthCase{"Thirteen", 13, false},
                                           LengthCase{"ExactlyFourteen", 14, true},
                                           LengthCase{"Typical", 65, true},
                                           LengthCase{"TwoHundred", 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverMessageRate, FailedSendIsRecordedAndNotRetried) {
  sim::SimDevice& device = OpenLoaded();
  // Switched on after the device is open, so the fault meets the rate command and not the setup.
  device.Faults().setFeatureFails = true;

  form->SetReceiverMessageRate(0x01, 0x35, 10);

  // 0 records that the send was tried and failed, as opposed to an earlier value left alone by the
  // guard.
  EXPECT_EQ(State().LastResult, 0);
  EXPECT_TRUE(device.ReceivedReports().empty());
}

}  // namespace
}  // namespace qtx::testing
