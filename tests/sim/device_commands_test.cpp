// Command reports sent to a simulated device change what its configuration report says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_bus.h"
#include "sim_test_support.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::CommandReport;
using testing::RateCommand;

// Brings a device from an all-off state to every setting on: one report per command code.
std::vector<Bytes> EveryCommand() {
  // Each report is a zero id byte, the command code and then the payload from byte 2. Starting
  // from AllOff(), the reports touch each field the tests compare except the antenna current.
  return {
      CommandReport(1, {3}),
      CommandReport(2, {}),
      CommandReport(3, {0x4D}),
      CommandReport(4, {8}),
      CommandReport(6, {0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}),  // 10 000 000.5 Hz
      RateCommand(0x01, 0x07, 1),
      CommandReport(10, {0x00, 0x00, 0x00, 0x40, 0x40, 0x78, 0x7D, 0x01}),  // 25 000 000.25 Hz
      CommandReport(11, {1}),
      CommandReport(12, {1}),
      CommandReport(13, {1}),
      CommandReport(14, {1}),
      CommandReport(15, {1}),
  };
}

// Not every field is zero: the GNSS mask starts at 0x01 so that the change to 0x4D shows, and the
// antenna current of 0x21 has no command here, so it must come back unchanged in the reload.
DeviceSettings AllOff() {
  DeviceSettings s;
  s.out1 = {};
  s.out2 = {};
  s.outputsEnabled = false;
  s.gnssMask = 0x01;
  s.dynamicModel = 0;
  s.antennaCurrent = 0x21;
  return s;
}

class DeviceCommandsTest : public ::testing::Test {
 protected:
  // Settings are overwritten after the device is added, so a test does not depend on the defaults
  // a new device starts with.
  SimDevice& Add(uint16_t release, uint16_t productId = family::kProductId7308) {
    SimDevice& device = bus.AddDevice(DeviceIdentity::ForModel(productId, u"CMD1", release));
    device.Settings() = AllOff();
    return device;
  }
  // The caller closes the handle; each test does so at its end.
  Handle OpenOf(SimDevice& device) { return bus.Open(bus.PathOf(device), false); }
  // Reads the report through the caller's open handle, so changes are seen without reopening. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  Bytes Reload(Handle handle) {
    Bytes buffer(65, 0);
    EXPECT_TRUE(bus.GetFeature(handle, buffer));
    return buffer;
  }

  VirtualClock clock;
  SimBus bus{clock};
};

struct ReloadCase {
  std::string name;
  uint16_t release;
  Bytes first26;
};

class EveryCommandTest : public DeviceCommandsTest, public ::testing::WithParamInterface<ReloadCase> {};

// Sends the same commands to each release, so the cases differ only in what the firmware reports
// back, not in what the device was told.
TEST_P(EveryCommandTest, ReloadShowsEveryChangedFieldTheFirmwareReports) {
  SimDevice& device = Add(GetParam().release);
  const Handle handle = OpenOf(device);
  for (const Bytes& report : EveryCommand()) ASSERT_TRUE(bus.SetFeature(handle, report));

  const Bytes reloaded = Reload(handle);
  EXPECT_EQ(Bytes(reloaded.begin(), reloaded.begin() + 26), GetParam().first26);
  EXPECT_EQ(Bytes(reloaded.begin() + 26, reloaded.end()), Bytes(39, 0));
  // The blink and the message rate do not appear in the configuration report, so they are checked
  // on the device itself.
  EXPECT_EQ(device.BlinkCount(), 1);
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 1);
  // Settings the firmware cannot report are still kept.
  EXPECT_TRUE(device.Settings().out2LowPower);
  EXPECT_TRUE(device.Settings().nmeaMode);
  EXPECT_EQ(device.Settings().gnssMask, 0x4D);
  bus.Close(handle);
}

#define QTX_HEAD 0x00, 0x01, 0xA0, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00, \
                 0x00, 0x00, 0x00, 0x40, 0x40, 0x78, 0x7D, 0x01, 0x01

// The 0x21 in the last case is the antenna current from AllOff(); the other gated values come from
// the commands.
INSTANTIATE_TEST_SUITE_P(
    Gates, EveryCommandTest,
    ::testing::Values(
        ReloadCase{"Firmware1_02", 0x0102, {QTX_HEAD, 0, 0, 0, 0, 0, 0}},
        ReloadCase{"Firmware1_03", 0x0103, {QTX_HEAD, 1, 1, 0, 0, 0, 0}},
        ReloadCase{"Firmware1_07", 0x0107, {QTX_HEAD, 1, 1, 0x4D, 0x08, 0, 0}},
        ReloadCase{"Firmware1_08", 0x0108, {QTX_HEAD, 1, 1, 0x4D, 0x08, 0x21, 1}}),
    [](const auto& info) { return info.param.name; });

#undef QTX_HEAD

// Uses release 1.08 because it reports all of these switches. On 1.02, bytes 20, 21 and 25 would
// be 0 even if switching off did nothing.
TEST_F(DeviceCommandsTest, SwitchesGoBackOffWithValueZero) {
  SimDevice& device = Add(0x0108);
  const Handle handle = OpenOf(device);
  for (const Bytes& report : EveryCommand()) bus.SetFeature(handle, report);
  for (uint8_t code : {1, 11, 12, 13, 14, 15}) bus.SetFeature(handle, CommandReport(code, {0}));
  const Bytes reloaded = Reload(handle);
  EXPECT_EQ(reloaded[2], 0x00);
  EXPECT_EQ(reloaded[19], 0x00);
  EXPECT_EQ(reloaded[20], 0x00);
  EXPECT_EQ(reloaded[21], 0x00);
  EXPECT_EQ(reloaded[25], 0x00);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, SingleOutputModelTakesBothFrequencyCommands) {
  SimDevice& device = Add(0x0108, family::kSingleOutputProductId);
  const Handle handle = OpenOf(device);
  const std::initializer_list<uint8_t> tenMhz{0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00};
  bus.SetFeature(handle, CommandReport(6, tenMhz));
  bus.SetFeature(handle, CommandReport(10, tenMhz));
  EXPECT_EQ(device.Settings().out1, kTenMegahertz);
  // The second output's frequency is stored although the model has a single output; the command is
  // not refused.
  EXPECT_EQ(device.Settings().out2, kTenMegahertz);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, RecordsEveryReportByteForByteInOrder) {
  SimDevice& device = Add(0x0108);
  const Handle handle = OpenOf(device);
  const Bytes fll = CommandReport(11, {1});
  const Bytes oddLength{0x00, 0x0C, 0x01};
  const Bytes foreignId{0x05, 0x0B, 0x01};
  bus.SetFeature(handle, fll);
  bus.SetFeature(handle, oddLength);
  // A report with an id other than 0 is refused, yet it still lands in the record, so the record
  // shows what was sent and not what was accepted.
  EXPECT_FALSE(bus.SetFeature(handle, foreignId));
  EXPECT_EQ(device.ReceivedReports(), (std::vector<Bytes>{fll, oddLength, foreignId}));
  device.ClearReceivedReports();
  EXPECT_TRUE(device.ReceivedReports().empty());
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, ReportsShorterThanTheirPayloadAreIgnored) {
  SimDevice& device = Add(0x0108);
  const Handle handle = OpenOf(device);
  // Eight bytes hold only six of the eight payload bytes a frequency needs. The send itself
  // succeeds, and neither word may be half written.
  EXPECT_TRUE(bus.SetFeature(handle, Bytes{0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96}));
  // A switch command without its value byte must not be read as on or off.
  EXPECT_TRUE(bus.SetFeature(handle, Bytes{0x00, 0x0B}));
  EXPECT_EQ(device.Settings(), AllOff());
  // A frequency command needs bytes 2..9; bytes past them are not required.
  EXPECT_TRUE(bus.SetFeature(handle, Bytes{0x00, 0x06, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00}));
  EXPECT_EQ(device.Settings().out1, kTenMegahertz);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, DeviceSeesNoMoreThanItsFeatureReportLength) {
  DeviceIdentity identity = DeviceIdentity::ForModel(family::kProductId7306, u"SHORT", 0x0108);
  // Leaves room for the id, the code and one payload byte, which is just what a switch command
  // needs.
  identity.featureReportLength = 3;
  SimDevice& device = bus.AddDevice(identity);
  device.Settings() = AllOff();
  const Handle handle = bus.Open(bus.PathOf(device), false);
  // The frequency does not fit a 3-byte report; the switch does.
  bus.SetFeature(handle, CommandReport(6, {0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00}));
  bus.SetFeature(handle, CommandReport(11, {1}));
  EXPECT_EQ(device.Settings().out1, FrequencyWords{});
  EXPECT_TRUE(device.Settings().fllMode);
  // Both reports are recorded, including the frequency command that changed nothing.
  EXPECT_EQ(device.ReceivedReports().size(), 2u);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, UnknownCodesChangeNothing) {
  SimDevice& device = Add(0x0108);
  const Handle handle = OpenOf(device);
  // None of these codes is one that EveryCommand() sends. The sends still return true, so a caller
  // cannot tell from the result that a command was unknown.
  for (uint8_t code : {0, 5, 7, 9, 16, 0xFF}) {
    EXPECT_TRUE(bus.SetFeature(handle, CommandReport(code, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
  }
  EXPECT_EQ(device.Settings(), AllOff());
  EXPECT_EQ(device.BlinkCount(), 0);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, IdentifyCountsEveryBlink) {
  SimDevice& device = Add(0x0108);
  const Handle handle = OpenOf(device);
  // The command has no payload and is no on/off switch: each report adds one blink.
  for (int i = 0; i < 3; ++i) bus.SetFeature(handle, CommandReport(2, {}));
  EXPECT_EQ(device.BlinkCount(), 3);
  bus.Close(handle);
}

TEST_F(DeviceCommandsTest, FailedSendReachesNothing) {
  SimDevice& device = Add(0x0108);
  // The fault affects the send and not the opening. Unlike a report with a foreign id, a send that
  // fails this way is not recorded either.
  device.Faults().setFeatureFails = true;
  const Handle handle = OpenOf(device);
  EXPECT_FALSE(bus.SetFeature(handle, CommandReport(11, {1})));
  EXPECT_TRUE(device.ReceivedReports().empty());
  EXPECT_FALSE(device.Settings().fllMode);
  bus.Close(handle);
}

}  // namespace
}  // namespace qtx::sim
