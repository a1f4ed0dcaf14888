// qtx-gpsdoctl set and factory-reset: the reports that reach the simulated device, compared with
// literal bytes and with what the window's handlers send; refusals send nothing.
#include <algorithm>
#include <csignal>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <vector>

#include "ctl_run.h"
#include "demo_family.h"
#include "exit_codes.h"
#include "forwarding_hid_platform.h"
#include "config/loaded_window.h"
#include "device/device_family.h"

namespace qtx::ctl::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Reports = std::vector<Bytes>;

// A command as it must arrive: report ID 0, then the given bytes, zeros up to 65 bytes.
Bytes Report(std::initializer_list<uint8_t> bytes) {
  // Filled in place: GCC 12 warns falsely about inserting into a one-byte vector.
  Bytes report(std::max<std::size_t>(65, bytes.size() + 1), 0);
  // Position 0 keeps the zero of the report ID, so the first byte given is the command code.
  std::copy(bytes.begin(), bytes.end(), report.begin() + 1);
  // Brings the report back to 65 bytes if more than 64 were given; otherwise the size is already
  // right.
  report.resize(65);
  return report;
}

// The model with two independent outputs, and below it the one where OUT1 drives both stages. Many
// cases differ only in this choice.
constexpr uint16_t kTwo = family::kProductId7308;
constexpr uint16_t kSingle = family::kProductId7310;

// One run of set: a device of the given model and firmware, put into a state, then the assignments
// of one command line. The release has the major version in its high byte and the minor in its low
// byte, so 0x0108 is 1.08. For a refusal sent is empty.
struct SetCase {
  const char* name;
  uint16_t productId;
  uint16_t release;
  std::function<void(sim::DeviceSettings&)> before;  // the device's state before the command
  QStringList assignments;
  int exitCode;
  Reports sent;
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure instead of
// the bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// For cases that start from the state the simulated device has by itself.
void Nothing(sim::DeviceSettings&) {}

// A frequency follows its code as eight bytes, low byte first: four for the fraction in steps of
// 1/2^32 Hz, then four for the whole hertz. 10000000.5 is thus 00 00 00 80 (half of 2^32) and 80
// 96 98 00 (0x989680 = 10,000,000). For 25000000.1 the fraction is 0.1 * 2^32 = 429496729.6,
// rounded to 429496730 = 0x1999999A, sent as 9A 99 99 19.
const SetCase kSetCases[] = {
    {"OUT1 half a hertz above 10 MHz",
     kTwo,
     0x0108,
     Nothing,
     {"out1=10000000.5"},
     kExitOk,
     {Report({0x06, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00})}},
    {"OUT1 on the single-output model sets both stages",
     kSingle,
     0x0108,
     Nothing,
     {"out1=10000000.5"},
     kExitOk,
     {Report({0x06, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}),
      Report({0x0A, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00})}},
    {"OUT2 with an exponent",
     kTwo,
     0x0108,
     Nothing,
     {"out2=2.5e7"},
     kExitOk,
     {Report({0x0A, 0x00, 0x00, 0x00, 0x00, 0x40, 0x78, 0x7D, 0x01})}},
    {"OUT2 a tenth, rounded to the nearest step",
     kTwo,
     0x0108,
     Nothing,
     {"out2=25000000.1"},
     kExitOk,
     {Report({0x0A, 0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01})}},
    {"lowest frequency",
     kTwo,
     0x0108,
     Nothing,
     {"out1=0.9"},
     kExitOk,
     {Report({0x06, 0x66, 0x66, 0x66, 0xE6, 0x00, 0x00, 0x00, 0x00})}},
    {"outputs off", kTwo, 0x0108, Nothing, {"outputs=off"}, kExitOk, {Report({0x01, 0x00})}},
    {"outputs on",
     kTwo,
     0x0108,
     [](sim::DeviceSettings& s) { s.outputsEnabled = false; },
     {"outputs=on"},
     kExitOk,
     {Report({0x01, 0x03})}},
    {"FLL on", kTwo, 0x0108, Nothing, {"fll=on"}, kExitOk, {Report({0x0B, 0x01})}},
    {"1PPS forces OUT1 low power off",
     kTwo,
     0x0108,
     [](sim::DeviceSettings& s) { s.out1LowPower = true; },
     {"pps=on"},
     kExitOk,
     {Report({0x0C, 0x01}), Report({0x0D, 0x00})}},
    {"1PPS with low power already off",
     kTwo,
     0x0108,
     Nothing,
     {"pps=on"},
     kExitOk,
     {Report({0x0C, 0x01})}},
    {"1PPS on firmware 1.02 leaves low power alone",
     kTwo,
     0x0102,
     [](sim::DeviceSettings& s) { s.out1LowPower = true; },
     {"pps=on"},
     kExitOk,
     {Report({0x0C, 0x01})}},
    {"NMEA on", kTwo, 0x0108, Nothing, {"nmea=on"}, kExitOk, {Report({0x0F, 0x01})}},
    {"NMEA off then 1PPS on",
     kTwo,
     0x0108,
     [](sim::DeviceSettings& s) { s.nmeaMode = true; },
     {"nmea=off", "pps=on"},
     kExitOk,
     {Report({0x0F, 0x00}), Report({0x0C, 0x01})}},
    {"OUT1 low power on the single-output model",
     kSingle,
     0x0108,
     Nothing,
     {"out1-low-power=on"},
     kExitOk,
     {Report({0x0D, 0x01}), Report({0x0E, 0x01})}},
    {"OUT2 low power",
     kTwo,
     0x0108,
     Nothing,
     {"out2-low-power=on"},
     kExitOk,
     {Report({0x0E, 0x01})}},
    {"GPS and Galileo",
     kTwo,
     0x0108,
     Nothing,
     {"gnss=gps,galileo"},
     kExitOk,
     {Report({0x03, 0x05})}},
    {"BeiDou and GLONASS alone",
     kTwo,
     0x0108,
     Nothing,
     {"gnss=beidou,glonass"},
     kExitOk,
     {Report({0x03, 0x48})}},
    {"airborne", kTwo, 0x0108, Nothing, {"dynmodel=airborne"}, kExitOk, {Report({0x04, 0x08})}},
    {"portable", kTwo, 0x0108, Nothing, {"dynmodel=portable"}, kExitOk, {Report({0x04, 0x00})}},
    {"in the order given",
     kTwo,
     0x0108,
     Nothing,
     {"dynmodel=stationary", "fll=on", "out1=1e7"},
     kExitOk,
     {Report({0x04, 0x02}), Report({0x0B, 0x01}),
      Report({0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00})}},
    // Refusals: nothing is sent.
    {"OUT2 on the single-output model", kSingle, 0x0108, Nothing, {"out2=1e6"}, kExitUsage, {}},
    {"GPS with BeiDou and GLONASS",
     kTwo,
     0x0108,
     Nothing,
     {"gnss=gps,beidou,glonass"},
     kExitUsage,
     {}},
    {"unknown system", kTwo, 0x0108, Nothing, {"gnss=gps,compass"}, kExitUsage, {}},
    {"no satellite system at all", kTwo, 0x0108, Nothing, {"gnss="}, kExitUsage, {}},
    {"GNSS below firmware 1.7", kTwo, 0x0106, Nothing, {"gnss=gps"}, kExitUsage, {}},
    {"dynamic model below firmware 1.7",
     kTwo,
     0x0106,
     Nothing,
     {"dynmodel=portable"},
     kExitUsage,
     {}},
    {"low power below firmware 1.3", kTwo, 0x0102, Nothing, {"out1-low-power=on"}, kExitUsage, {}},
    {"NMEA below firmware 1.8", kTwo, 0x0107, Nothing, {"nmea=on"}, kExitUsage, {}},
    {"1PPS while NMEA is on",
     kTwo,
     0x0108,
     [](sim::DeviceSettings& s) { s.nmeaMode = true; },
     {"pps=on"},
     kExitUsage,
     {}},
    {"OUT1 frequency while 1PPS is on",
     kTwo,
     0x0108,
     [](sim::DeviceSettings& s) { s.ppsMode = true; },
     {"out1=1e7"},
     kExitUsage,
     {}},
    {"1PPS and NMEA in one command", kTwo, 0x0108, Nothing, {"pps=on", "nmea=on"}, kExitUsage, {}},
    {"1PPS on the single-output model", kSingle, 0x0108, Nothing, {"pps=on"}, kExitUsage, {}},
    {"below the range", kTwo, 0x0108, Nothing, {"out1=0.89"}, kExitUsage, {}},
    {"the limit itself", kTwo, 0x0108, Nothing, {"out1=1600000001"}, kExitUsage, {}},
    {"a decimal comma", kTwo, 0x0108, Nothing, {"out1=10000000,5"}, kExitUsage, {}},
    {"a group separator", kTwo, 0x0108, Nothing, {"out1=2,500"}, kExitUsage, {}},
    {"a sign", kTwo, 0x0108, Nothing, {"out2=+2500"}, kExitUsage, {}},
    {"a blank inside", kTwo, 0x0108, Nothing, {"out2=2 500"}, kExitUsage, {}},
    {"an exponent without digits", kTwo, 0x0108, Nothing, {"out2=25e"}, kExitUsage, {}},
    {"just below the limit, a double at it",
     kTwo,
     0x0108,
     Nothing,
     {"out1=1600000000.9999999"},
     kExitUsage,
     {}},
    {"low power, then 1PPS that switches it off",
     kTwo,
     0x0108,
     Nothing,
     {"out1-low-power=on", "pps=on"},
     kExitUsage,
     {}},
    {"low power on, off, then 1PPS",
     kTwo,
     0x0108,
     Nothing,
     {"out1-low-power=on", "out1-low-power=off", "pps=on"},
     kExitOk,
     {Report({0x0D, 0x01}), Report({0x0D, 0x00}), Report({0x0C, 0x01})}},
    {"not a number", kTwo, 0x0108, Nothing, {"out1=abc"}, kExitUsage, {}},
    {"empty value", kTwo, 0x0108, Nothing, {"out1="}, kExitUsage, {}},
    {"neither on nor off", kTwo, 0x0108, Nothing, {"fll=yes"}, kExitUsage, {}},
    {"unknown key", kTwo, 0x0108, Nothing, {"out3=1e6"}, kExitUsage, {}},
    {"no equals sign", kTwo, 0x0108, Nothing, {"fll"}, kExitUsage, {}},
    {"a valid value before an invalid one",
     kTwo,
     0x0108,
     Nothing,
     {"fll=on", "dynmodel=boat"},
     kExitUsage,
     {}},
};

// The upper limit 1600000001 is itself refused. 1600000000.9999999 is less, but doubles of that
// size lie about 0.00000024 apart and the nearest one is the limit, so a check made after
// conversion has to refuse it too. The cases with several assignments show that a command line is
// judged as a whole: "fll=on" is not sent when the value after it is bad.
class SetCommand : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetCommand, SendsTheWindowsReportsOrNothing) {
  const SetCase& c = GetParam();
  CtlRunner ctl;
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(c.productId, u"QTX00001", c.release));
  // The state is set before the command runs, because set decides by it: 1PPS adds the report that
  // switches OUT1 low power off only if that was on, and is refused while NMEA is on.
  c.before(device.Settings());
  const CtlResult result = ctl.Run(QStringList{"set"} + c.assignments);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  // Compares number, order and content, so a report too many fails as surely as a wrong one.
  EXPECT_EQ(device.ReceivedReports(), c.sent);
  // Every refusal in the table is a usage error and has to say that the device was left untouched.
  if (c.exitCode == kExitUsage) {
    EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
  }
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(ctl.Bus().AllHandlesClosedOnce());
}

INSTANTIATE_TEST_SUITE_P(Cases, SetCommand, ::testing::ValuesIn(kSetCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    // Test names may hold letters, digits and underscores only. The case names must still differ
    // after blanks and points have become underscores. The cast is needed because std::isalnum is
    // undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

// The window's Set for the same text, on the same model, sends the same bytes.
class SameBytesAsTheWindow : public qtx::testing::LoadedWindowTest {};

// The window's reports serve as the expected value, so the two programs cannot drift apart
// unnoticed. Both models are tried because the single-output one needs a second report for the
// same text.
TEST_F(SameBytesAsTheWindow, Out1SetFromText) {
  for (const uint16_t productId : {kTwo, kSingle}) {
    sim::SimDevice& windowDevice = OpenLoaded(productId);
    form->Out1Freq->setText(QStringLiteral("10000000.5"));
    form->FindFreq_Click();
    // A copy, as the window's device is unplugged before the next round.
    const Reports windowReports = windowDevice.ReceivedReports();
    // Two empty lists would be equal as well, so the window must have sent something.
    ASSERT_FALSE(windowReports.empty());

    CtlRunner ctl;
    sim::SimDevice& ctlDevice =
        ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(productId, u"QTX00001", 0x0108));
    EXPECT_EQ(ctl.Run({"set", "out1=10000000.5"}).exitCode, kExitOk);
    EXPECT_EQ(ctlDevice.ReceivedReports(), windowReports) << productId;
    // The window goes before its device does, and the next model starts with a new window and
    // without the old device on the bus.
    form.reset();
    sim.bus.Unplug(windowDevice);
  }
}

// Passes every report on except the OUT1 frequency, which the device never gets.
class DroppingOut1Frequency final : public sim::ForwardingHidPlatform {
 public:
  using ForwardingHidPlatform::ForwardingHidPlatform;
  bool SetFeature(Handle h, std::span<const uint8_t> r) override {
    // Byte 0 is the report ID and byte 1 the command code. Returning true tells the caller that
    // the report was taken, so the loss can be noticed only by reading the settings back.
    if (r.size() > 1 && r[1] == 0x06) return true;
    return Inner().SetFeature(h, r);
  }
};

// Both settings are sent and one is lost. The message must name out1 with the value asked for and
// the 10 MHz the device still has, and must not mention fll, which arrived.
TEST(SetReadBack, ADeviceThatKeepsItsOldValueIsReportedWithTheKey) {
  CtlRunner ctl;
  sim::AddDemoFamily(ctl.Bus(), {});
  DroppingOut1Frequency dropping(ctl.Bus());
  ctl.platform = &dropping;
  const CtlResult result = ctl.Run({"set", "--serial", "QTX8A10473", "fll=on", "out1=10000000.5"});
  EXPECT_EQ(result.exitCode, kExitMismatch);
  EXPECT_NE(result.err.find("out1: set 10000000.5, the device reports 10000000 Hz"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("fll"), std::string::npos) << result.err;
}

// Both reports go out in the order given and the device ends with FLL off. Checking each
// assignment by itself after the run would report the first as a mismatch.
TEST(SetReadBack, ASettingGivenTwiceIsCheckedForItsLastValue) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  const CtlResult result = ctl.Run({"set", "fll=on", "fll=off"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(device.ReceivedReports(), (Reports{Report({0x0B, 0x01}), Report({0x0B, 0x00})}));
}

TEST(SetCommandChoice, SeveralDevicesNeedASerialAndNothingIsSent) {
  CtlRunner ctl;
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), {});
  const CtlResult result = ctl.Run({"set", "fll=on"});
  EXPECT_EQ(result.exitCode, kExitUsage);
  // The message lists the serials to choose from, in the order of the bus.
  EXPECT_NE(result.err.find("QTX8A10473, QTX10B20981"), std::string::npos);
  EXPECT_TRUE(family.twoOutputs->ReceivedReports().empty());
  EXPECT_TRUE(family.singleOutput->ReceivedReports().empty());
  // A serial that is not attached is a device error. The line after it names an attached device
  // but no setting, which is a usage error.
  EXPECT_EQ(ctl.Run({"set", "--serial", "QTX99", "fll=on"}).exitCode, kExitDeviceError);
  EXPECT_EQ(ctl.Run({"set", "--serial", "QTX10B20981"}).exitCode, kExitUsage);
}

// Release 0x0200 reads as 2.00. The command line is in order and the device is what does not suit,
// hence the device error and not the usage code.
TEST(SetCommandFirmware, ALaterMajorVersionIsRefused) {
  CtlRunner ctl;
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(kTwo, u"QTX00001", 0x0200));
  const CtlResult result = ctl.Run({"set", "fll=on"});
  EXPECT_EQ(result.exitCode, kExitDeviceError);
  EXPECT_NE(result.err.find("unsupported firmware 2.00"), std::string::npos);
  EXPECT_TRUE(device.ReceivedReports().empty());
}

// Only one device is attached, so the refusal can come from nothing but the missing --yes.
TEST(FactoryReset, RefusesWithoutYes) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  EXPECT_EQ(ctl.Run({"factory-reset"}).exitCode, kExitUsage);
  EXPECT_TRUE(device.ReceivedReports().empty());
}

// The window ticks SBAS, Galileo and GLONASS one by one and selects Stationary before it sends
// the selection and the model once more; so does the command line.
TEST(FactoryReset, FromGpsOnlyAirborneTicksTheBoxesAsTheWindowDoes) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  device.Settings().out1 = {0, 12'000'000};
  // The mask's bits, as the reports below show them: GPS 0x01, SBAS 0x02, Galileo 0x04, GLONASS
  // 0x40. Ticking the last three one by one gives 0x03, 0x07 and 0x47.
  device.Settings().gnssMask = 0x01;
  device.Settings().dynamicModel = 8;
  const CtlResult result = ctl.Run({"factory-reset", "--yes"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  const Bytes tenMegahertz = Report({0x06, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00});
  const Bytes tenMegahertzOut2 = Report({0x0A, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00});
  EXPECT_EQ(device.ReceivedReports(),
            (Reports{Report({0x0D, 0x00}), Report({0x0E, 0x00}), tenMegahertz, tenMegahertzOut2,
                     Report({0x0B, 0x00}), Report({0x0C, 0x00}), Report({0x0F, 0x00}),
                     Report({0x03, 0x03}), Report({0x03, 0x07}), Report({0x03, 0x47}),
                     Report({0x04, 0x02}), Report({0x03, 0x47}), Report({0x04, 0x02})}));
  // Looks at the device's state and not only at the reports: the 12 MHz set above have given way
  // to the default.
  EXPECT_EQ(device.Settings().out1, sim::kTenMegahertz);
}

// Firmware 1.05 is below what GNSS selection and dynamic model need, so the sequence ends without
// a report of code 3 or 4.
TEST(FactoryReset, SwitchesThatAreOnGoOffFirstAsTheWindowClearsThem) {
  CtlRunner ctl;
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(kSingle, u"QTX00001", 0x0105));
  device.Settings().outputsEnabled = false;
  device.Settings().fllMode = true;
  device.Settings().out1LowPower = true;
  const CtlResult result = ctl.Run({"factory-reset", "--yes"});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  const Bytes tenMegahertz = Report({0x06, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00});
  const Bytes tenMegahertzOut2 = Report({0x0A, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00});
  // First the switches: outputs on, FLL off, and OUT1 low power off, which on this model is a
  // pair, 0D and 0E. Then comes the fixed sequence: OUT1 low power as a pair again and OUT2's own
  // 0E, OUT1's frequency as 06 and 0A and OUT2's own 0A. That is why 0E and 0A stand twice in a
  // row; dropping the seeming duplicates would break the match.
  EXPECT_EQ(device.ReceivedReports(),
            (Reports{Report({0x01, 0x03}), Report({0x0B, 0x00}), Report({0x0D, 0x00}),
                     Report({0x0E, 0x00}), Report({0x0D, 0x00}), Report({0x0E, 0x00}),
                     Report({0x0E, 0x00}), tenMegahertz, tenMegahertzOut2, tenMegahertzOut2,
                     Report({0x0B, 0x00}), Report({0x0C, 0x00}), Report({0x0F, 0x00})}));
}

// A signal between two commands of the sequence: the command in flight is finished, the rest
// is not sent, and the message says which.
TEST(FactoryReset, AnInterruptionStopsBetweenCommandsAndNamesThem) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  int asked = 0;
  // True only from the second question on and once a report has arrived, so the stop falls between
  // two commands and not before the first.
  ctl.interrupted = [&asked, &device] { return ++asked > 1 && !device.ReceivedReports().empty(); };
  // Tells the command which signal it was; the exit code is 128 plus its number, as shells report
  // it, and the message names it.
  ctl.interruption = [] { return SIGTERM; };
  const CtlResult result = ctl.Run({"factory-reset", "--yes"});
  EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err;
  EXPECT_EQ(device.ReceivedReports(), (Reports{Report({0x0D, 0x00})}));
  // Only the beginning is compared, since the list of commands not sent goes on. The codes are
  // decimal with the bytes in hexadecimal behind them: 13 is 0d, 14 is 0e.
  EXPECT_EQ(result.err.rfind("qtx-gpsdoctl factory-reset: stopped by SIGTERM; sent: command 13 "
                             "(0d 00); not sent: command 14 (0e 00), ",
                             0),
            0u)
      << result.err;
}

// On the single-output model OUT1's frequency is two reports, one per output stage: a signal
// between them waits for the second.
TEST(FactoryReset, AnInterruptionNeverSplitsTheTwoStagesOfOneFrequency) {
  CtlRunner ctl;
  sim::SimDevice& device =
      ctl.Bus().AddDevice(sim::DeviceIdentity::ForModel(kSingle, u"QTX00001", 0x0108));
  const Bytes tenMegahertz = Report({0x06, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00});
  // The signal comes once the first stage went out.
  ctl.interrupted = [&device, &tenMegahertz] {
    const auto& received = device.ReceivedReports();
    // Reports received stay in the list, so the answer remains true from the first stage on and
    // the command is asked to stop right between the two.
    return std::find(received.begin(), received.end(), tenMegahertz) != received.end();
  };
  ctl.interruption = [] { return SIGINT; };
  const CtlResult result = ctl.Run({"factory-reset", "--yes"});
  EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err;
  const auto& received = device.ReceivedReports();
  // Guards the index below, which would wrap around with fewer than two reports.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[received.size() - 2], tenMegahertz);
  // The second stage is the last report of all: the pair is completed, and nothing after it is
  // sent.
  EXPECT_EQ(received.back(), Report({0x0A, 0, 0, 0, 0, 0x80, 0x96, 0x98, 0x00}));
}

// The command is the bare code with no value behind it, and the blink counter shows that the
// device acted on it exactly once.
TEST(Identify, SendsCodeTwo) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  EXPECT_EQ(ctl.Run({"identify"}).exitCode, kExitOk);
  EXPECT_EQ(device.ReceivedReports(), (Reports{Report({0x02})}));
  EXPECT_EQ(device.BlinkCount(), 1);
}

}  // namespace
}  // namespace qtx::ctl::testing
