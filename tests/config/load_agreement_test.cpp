// After loading, the device holds what the window shows: a GNSS selection that breaks the
// exclusion rule is shown corrected and sent once at the end, and OUT1 low power beside the
// 1PPS or NMEA mode is switched off on the device as it is in the window.
#include <QCheckBox>
#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using ReportList = std::vector<Bytes>;

constexpr uint16_t kTwoOutputs = family::kProductId7308;
constexpr uint16_t kSingleOutput = family::kSingleOutputProductId;

// The three CFG-MSG pass-through commands every load of firmware 1.3 and later sends.
ReportList RateCommands() { return NavigationRateCommands(10); }

ReportList RatesThen(std::initializer_list<Bytes> after) {
  ReportList all = RateCommands();
  all.insert(all.end(), after.begin(), after.end());
  return all;
}

class LoadAgreement : public WindowTest {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  sim::SimDevice& Device(uint16_t productId = kTwoOutputs, uint16_t release = 0x0108) {
    return sim.bus.AddDevice(sim::DeviceIdentity::ForModel(productId, u"QTX00001", release));
  }

  // A built window in its start-up look with device opened on it as FindTheHid leaves it.
  TestableForm& OpenInWindow(sim::SimDevice& device) {
    TestableForm& window = BuildWindow();
    State().LastEnableState = kSet;
    window.EnableDeviceControls(kClear);
    OpenWithoutDiscovery(device);
    return window;
  }

  // The boxes ticked, as a mask of the device's bits.
  uint8_t TickedMask() const {
    uint8_t mask = 0;
    if (form->GNSS_GPS->isChecked()) mask |= 0x01;
    if (form->GNSS_SBAS->isChecked()) mask |= 0x02;
    if (form->GNSS_Galileo->isChecked()) mask |= 0x04;
    if (form->GNSS_BeiDou->isChecked()) mask |= 0x08;
    if (form->GNSS_GLONASS->isChecked()) mask |= 0x40;
    return mask;
  }

  // Every switch and the GNSS selection the window shows for the device's firmware is what the
  // device now holds.
  void ExpectWindowShowsDevice(const sim::SimDevice& device) const {
    const sim::DeviceSettings& s = device.Settings();
    const uint16_t release = device.Identity().releaseNumber;
    EXPECT_EQ(form->OUT1EN->isChecked(), s.outputsEnabled);
    EXPECT_EQ(form->FLL->isChecked(), s.fllMode);
    EXPECT_EQ(form->PPS->isChecked(), s.ppsMode);
    if (sim::FirmwareHas(release, 3)) {
      EXPECT_EQ(form->Out1power->isChecked(), s.out1LowPower);
      // The single-output model has no OUT2: its box stands for nothing there.
      if (device.Identity().productId != kSingleOutput) {
        EXPECT_EQ(form->Out2power->isChecked(), s.out2LowPower);
      }
    }
    if (sim::FirmwareHas(release, 7)) {
      EXPECT_EQ(TickedMask(), s.gnssMask & 0x4F);
    }
    if (sim::FirmwareHas(release, 8)) {
      EXPECT_EQ(form->NMEA->isChecked(), s.nmeaMode);
    }
  }
};

// ----- GNSS selection -----

struct GnssCase {
  const char* name;
  uint8_t reported;
  uint8_t shown;
  bool sent;  // the shown selection goes to the device as 00 03 <shown>
};
void PrintTo(const GnssCase& c, std::ostream* os) { *os << c.name; }

class LoadGnssAgreement : public LoadAgreement, public ::testing::WithParamInterface<GnssCase> {};

TEST_P(LoadGnssAgreement, ShowsTheSelectionWithTheRulesAppliedAndSendsItOnlyWhenCorrected) {
  const GnssCase& c = GetParam();
  sim::SimDevice& device = Device();
  device.Settings().gnssMask = c.reported;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(TickedMask(), c.shown);
  const ReportList expected =
      c.sent ? RatesThen({Report({0x00, 0x03, c.shown})}) : RateCommands();
  EXPECT_EQ(device.ReceivedReports(), expected);
  EXPECT_EQ(device.Settings().gnssMask, c.sent ? c.shown : c.reported);
  EXPECT_EQ(State().GnssMask, c.sent ? c.shown : c.reported);
  ExpectWindowShowsDevice(device);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, LoadGnssAgreement,
    ::testing::Values(GnssCase{"GpsBeiDouGlonass", 0x49, 0x41, true},
                      GnssCase{"AllFive", 0x4F, 0x47, true},
                      GnssCase{"GalileoBeiDouGlonass", 0x4C, 0x44, true},
                      GnssCase{"SbasBeiDouGlonass", 0x4A, 0x42, true},
                      GnssCase{"GpsSbasGalileoGlonass", 0x47, 0x47, false},
                      GnssCase{"GpsBeiDou", 0x09, 0x09, false},
                      GnssCase{"BeiDouGlonassAlone", 0x48, 0x48, false},
                      GnssCase{"Nothing", 0x00, 0x00, false},
                      // Bits no box stands for are not the selection's; the rest obeys.
                      GnssCase{"GpsBesideAnUnusedBit", 0x81, 0x01, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadAgreement, TheCorrectionIsSentOnceWhateverTheWindowShowedBefore) {
  for (const uint8_t before : {0x00, 0x41, 0x47, 0x48, 0x09, 0x4F}) {
    SCOPED_TRACE(::testing::Message() << "window showed 0x" << std::hex << int{before});
    sim::SimDevice& device = Device();
    device.Settings().gnssMask = 0x49;
    TestableForm& w = OpenInWindow(device);
    for (const auto& [box, bit] : {std::pair{w.GNSS_GPS, 0x01}, std::pair{w.GNSS_SBAS, 0x02},
                                   std::pair{w.GNSS_Galileo, 0x04}, std::pair{w.GNSS_BeiDou, 0x08},
                                   std::pair{w.GNSS_GLONASS, 0x40}}) {
      box->setChecked((before & bit) != 0);  // nothing is sent without a loaded device
    }

    w.LoadDeviceSettings();

    EXPECT_EQ(TickedMask(), 0x41);
    EXPECT_EQ(device.ReceivedReports(), RatesThen({Report({0x00, 0x03, 0x41})}));
    sim.bus.Unplug(device);
  }
}

TEST_F(LoadAgreement, ANestedReloadCorrectsTheSelectionOnceForBothLoads) {
  sim::SimDevice& device = Device();
  TestableForm& w = OpenInWindow(device);
  TestableForm::SetValue(w.PPS, 1);  // the window still shows 1PPS; the device has it off
  device.Settings().gnssMask = 0x49;

  w.LoadDeviceSettings();

  // The inner load corrects the selection; the outer one reselects the model and streams again.
  const ReportList expected = RatesThen({Report({0x00, 0x03, 0x41}), Report({0x00, 0x04, 0x02}),
                                         RateCommands()[0], RateCommands()[1], RateCommands()[2]});
  EXPECT_EQ(device.ReceivedReports(), expected);
  EXPECT_EQ(TickedMask(), 0x41);
  EXPECT_EQ(device.Settings().gnssMask, 0x41);
  EXPECT_EQ(State().GnssMask, 0x41);
  ExpectWindowShowsDevice(device);
}

// ----- OUT1 low power beside 1PPS or NMEA -----

struct LowPowerCase {
  const char* name;
  uint16_t productId;
  uint16_t release;
  bool pps;
  bool nmea;
  bool out1LowPower;
  ReportList expected;
};
void PrintTo(const LowPowerCase& c, std::ostream* os) { *os << c.name; }

class LoadLowPowerAgreement : public LoadAgreement,
                              public ::testing::WithParamInterface<LowPowerCase> {};

TEST_P(LoadLowPowerAgreement, LowPowerInAModeIsSwitchedOffOnTheDeviceAsInTheWindow) {
  const LowPowerCase& c = GetParam();
  sim::SimDevice& device = Device(c.productId, c.release);
  device.Settings().ppsMode = c.pps;
  device.Settings().nmeaMode = c.nmea;
  device.Settings().out1LowPower = c.out1LowPower;
  device.Settings().out2LowPower = c.out1LowPower && c.productId == kSingleOutput;
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  EXPECT_EQ(device.ReceivedReports(), c.expected);
  if (c.pps || c.nmea) {
    EXPECT_FALSE(w.Out1power->isChecked());
    EXPECT_FALSE(w.Out1power->isEnabled());
    EXPECT_FALSE(device.Settings().out1LowPower);
    // The single-output model's one switch sets both output stages.
    if (c.productId == kSingleOutput) {
      EXPECT_FALSE(device.Settings().out2LowPower);
    }
  }
  ExpectWindowShowsDevice(device);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LoadLowPowerAgreement,
    ::testing::Values(
        LowPowerCase{"PpsTwoOutputs", kTwoOutputs, 0x0108, true, false, true,
                     RatesThen({Report({0x00, 0x0D, 0x00})})},
        LowPowerCase{"PpsSingleOutput", kSingleOutput, 0x0108, true, false, true,
                     RatesThen({Report({0x00, 0x0D, 0x00}), Report({0x00, 0x0E, 0x00})})},
        LowPowerCase{"NmeaTwoOutputs", kTwoOutputs, 0x0108, false, true, true,
                     RatesThen({Report({0x00, 0x0D, 0x00})})},
        LowPowerCase{"PpsFirmware103", kTwoOutputs, 0x0103, true, false, true,
                     RatesThen({Report({0x00, 0x0D, 0x00})})},
        LowPowerCase{"PpsWithoutLowPower", kTwoOutputs, 0x0108, true, false, false,
                     RateCommands()},
        LowPowerCase{"LowPowerWithoutAMode", kTwoOutputs, 0x0108, false, false, true,
                     RateCommands()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadAgreement, LowPowerBesideAModeWithoutLowPowerFirmwareIsNotRead) {
  sim::SimDevice& device = Device(kTwoOutputs, 0x0102);
  device.Settings().ppsMode = true;
  device.Settings().out1LowPower = true;  // byte 20 is not read below firmware 1.3
  TestableForm& w = OpenInWindow(device);

  w.LoadDeviceSettings();

  for (const Bytes& report : device.ReceivedReports()) EXPECT_NE(report[1], 0x0D);
  EXPECT_TRUE(w.PPS->isChecked());
  EXPECT_FALSE(w.Out1power->isEnabled());
}

}  // namespace
}  // namespace qtx::testing
