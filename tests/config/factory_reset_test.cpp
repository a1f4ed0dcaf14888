// The factory reset against simulated devices: every report the device receives, in order, with
// the 10 ms pauses between them, and the window and device it leaves behind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Timeline = std::vector<Bytes>;

// A 10 ms pause in a timeline of received reports.
const Bytes kPause{};

// Passes the window's pauses on to virtual time and notes where the reset's pauses fall.
class PauseRecorder final : public Sleeper {
 public:
  PauseRecorder(sim::VirtualClock& clock, const sim::SimDevice& device)
      : clock(clock), device(device) {}
  void Sleep(int milliseconds) override {
    if (milliseconds == 10) tenMsPausesAfter.push_back(device.ReceivedReports().size());
    clock.Sleep(milliseconds);
  }
  std::vector<std::size_t> tenMsPausesAfter;  // reports received before each 10 ms pause

 private:
  sim::VirtualClock& clock;
  const sim::SimDevice& device;
};

Bytes Command(uint8_t code, uint8_t value) { return Report({0x00, code, value}); }

Bytes Frequency(uint8_t code, std::initializer_list<uint8_t> pair) {
  Bytes report(65, 0);
  report[1] = code;
  std::copy(pair.begin(), pair.end(), report.begin() + 2);
  return report;
}

Timeline Join(std::initializer_list<Timeline> parts) {
  Timeline out;
  for (const Timeline& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes kOut1TenMhz = Frequency(0x06, {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});
const Bytes kOut2TenMhz = Frequency(0x0A, {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});

// Low power, frequencies, FLL, 1PPS and NMEA of a reset on firmware 1.3 or later, no special mode.
Timeline SwitchesAndFrequencies(const Bytes& out1, const Bytes& out2) {
  return Join({{Command(13, 0), kPause, Command(14, 0), kPause, out1, kPause, out2, kPause,
                Command(11, 0), kPause, Command(12, 0)},
               NavigationRateCommands(10),
               {kPause, Command(15, 0)},
               NavigationRateCommands(10)});
}

// From the GNSS boxes all cleared: GPS, SBAS and Galileo each send; GLONASS shuts BeiDou out.
const Timeline kGnssFromNothing = {Command(3, 0x01), Command(3, 0x03), Command(3, 0x07),
                                   Command(3, 0x47)};
const Timeline kGnssAgainAndStationary = {Command(3, 0x47), kPause, Command(4, 0x02)};

struct ResetCase {
  const char* name;
  uint16_t release;
  sim::DeviceSettings device;
  bool configReadFails;
  Timeline expected;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

sim::DeviceSettings Typical() {
  sim::DeviceSettings s;
  s.gnssMask = 0x00;
  s.dynamicModel = 2;
  return s;
}

sim::DeviceSettings With(void (*change)(sim::DeviceSettings&)) {
  sim::DeviceSettings s = Typical();
  change(s);
  return s;
}

std::vector<ResetCase> ResetCases() {
  return {
      {"TypicalFirmware108", 0x0108, Typical(), false,
       Join({SwitchesAndFrequencies(kOut1TenMhz, kOut2TenMhz), kGnssFromNothing,
             kGnssAgainAndStationary})},
      {"Firmware102SkipsLowPowerAndGnss", 0x0102, Typical(), false,
       Join({{kOut1TenMhz, kPause, kOut2TenMhz, kPause, Command(11, 0), kPause, Command(12, 0)},
             NavigationRateCommands(1),
             {kPause, Command(15, 0)},
             NavigationRateCommands(1)})},
      {"Firmware105SkipsGnss", 0x0105, Typical(), false,
       SwitchesAndFrequencies(kOut1TenMhz, kOut2TenMhz)},
      {"OutputsDisabledAreSwitchedOnFirst", 0x0108,
       With([](sim::DeviceSettings& s) { s.outputsEnabled = false; }), false,
       Join({{Command(1, 3)}, SwitchesAndFrequencies(kOut1TenMhz, kOut2TenMhz), kGnssFromNothing,
             kGnssAgainAndStationary})},
      // Leaving 1PPS reloads at once, so steps 6 and 7 send the device's own frequencies.
      {"PpsModeSendsTheReloadedFrequencies", 0x0108,
       With([](sim::DeviceSettings& s) {
         s.ppsMode = true;
         s.out1 = {0x20000000, 12'345'678};  // 12345678.125 Hz
         s.out2 = {0x1999999A, 25'000'000};  // 25000000.1 Hz
       }),
       false,
       Join({{Command(12, 0)}, NavigationRateCommands(10),
             SwitchesAndFrequencies(
                 Frequency(0x06, {0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00}),
                 Frequency(0x0A, {0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01})),
             kGnssFromNothing, kGnssAgainAndStationary})},
      // GPS ticked beside GLONASS and BeiDou clears BeiDou in a nested run: 0x41 twice.
      {"BeiDouAndGlonassAirborne", 0x0108,
       With([](sim::DeviceSettings& s) {
         s.gnssMask = 0x48;
         s.dynamicModel = 8;
       }),
       false,
       Join({SwitchesAndFrequencies(kOut1TenMhz, kOut2TenMhz),
             {Command(3, 0x41), Command(3, 0x41), Command(3, 0x43), Command(3, 0x47),
              Command(4, 0x02)},
             kGnssAgainAndStationary})},
      // Without a configuration report the list stays empty; the reset refills it and selects
      // Stationary, which sends the model once before the closing pair.
      {"EmptyDynamicModelListIsRefilled", 0x0108, Typical(), true,
       Join({SwitchesAndFrequencies(kOut1TenMhz, kOut2TenMhz), kGnssFromNothing,
             {Command(4, 0x02)}, kGnssAgainAndStationary})},
  };
}

class FactoryResetTest : public WindowTest, public ::testing::WithParamInterface<ResetCase> {
 protected:
  // Starts the window on one device as the program does, then resets it; returns the reports the
  // reset caused, with its 10 ms pauses between them.
  Timeline StartAndReset(const ResetCase& c) {
    device = &AddDevice(family::kProductId7308, u"QTX00001", c.release);
    device->Settings() = c.device;
    device->Faults().getFeatureFails = c.configReadFails;
    recorder = std::make_unique<PauseRecorder>(sim.clock, *device);
    Platform seams = sim.Seams();
    seams.sleeper = recorder.get();
    form = std::make_unique<TestableForm>(seams);
    form->Form_Load();
    form->Timer->stop();
    EXPECT_EQ(State().SettingsLoaded, kSet);

    const std::size_t before = device->ReceivedReports().size();
    recorder->tenMsPausesAfter.clear();
    form->Factory_Click();

    const Timeline reports = ReportsSince(*device, before);
    Timeline out;
    std::size_t pause = 0;
    for (std::size_t i = 0; i <= reports.size(); ++i) {
      while (pause < recorder->tenMsPausesAfter.size() &&
             recorder->tenMsPausesAfter[pause] - before == i) {
        out.push_back(kPause);
        ++pause;
      }
      if (i < reports.size()) out.push_back(reports[i]);
    }
    return out;
  }

  sim::SimDevice* device = nullptr;
  std::unique_ptr<PauseRecorder> recorder;
};

TEST_P(FactoryResetTest, DeviceReceivesExactlyTheResetSequence) {
  const Timeline got = StartAndReset(GetParam());
  ASSERT_EQ(got.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], GetParam().expected[i]) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, FactoryResetTest, ::testing::ValuesIn(ResetCases()),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                           return std::string(info.param.name);
                         });

class FactoryResetStateTest : public FactoryResetTest {};

TEST_F(FactoryResetStateTest, GnssEndsWithGlonassInAndBeiDouShutOut) {
  StartAndReset(ResetCases()[5]);  // BeiDou and GLONASS, airborne
  EXPECT_TRUE(form->GNSS_GPS->isChecked() && form->GNSS_GPS->isEnabled());
  EXPECT_TRUE(form->GNSS_SBAS->isChecked() && form->GNSS_SBAS->isEnabled());
  EXPECT_TRUE(form->GNSS_Galileo->isChecked() && form->GNSS_Galileo->isEnabled());
  EXPECT_TRUE(form->GNSS_GLONASS->isChecked());
  EXPECT_TRUE(form->GNSS_GLONASS->isEnabled());
  EXPECT_FALSE(form->GNSS_BeiDou->isChecked());
  EXPECT_FALSE(form->GNSS_BeiDou->isEnabled());
  EXPECT_EQ(form->dynmodel->currentIndex(), 0);
  EXPECT_EQ(State().GnssMask, 0x47);
  EXPECT_EQ(State().DynamicModelCode, 0x02);
}

TEST_F(FactoryResetStateTest, DeviceHoldsTheDefaultsAfterwards) {
  ResetCase c = ResetCases()[4];  // 1PPS, odd frequencies
  c.device.fllMode = true;
  c.device.out1LowPower = true;
  c.device.out2LowPower = true;
  c.device.dynamicModel = 0;
  StartAndReset(c);
  const sim::DeviceSettings& s = device->Settings();
  EXPECT_FALSE(s.ppsMode);
  EXPECT_FALSE(s.nmeaMode);
  EXPECT_FALSE(s.fllMode);
  EXPECT_FALSE(s.out1LowPower);
  EXPECT_FALSE(s.out2LowPower);
  EXPECT_TRUE(s.outputsEnabled);
  EXPECT_EQ(s.gnssMask, 0x47);
  EXPECT_EQ(s.dynamicModel, 2);
  // The device kept its frequencies: the reload after leaving 1PPS put them back in the boxes.
  EXPECT_EQ(form->Out1Freq->text(), QStringLiteral("12345678.125"));
  EXPECT_EQ(form->Out2Freq->text(), QStringLiteral("25000000.1"));
  EXPECT_TRUE(form->Out1Freq->isEnabled());
}

TEST_F(FactoryResetStateTest, EmptyListIsRefilledAndStationarySelected) {
  StartAndReset(ResetCases()[6]);
  ASSERT_EQ(form->dynmodel->count(), 3);
  EXPECT_EQ(form->dynmodel->itemText(0), QStringLiteral("Stationary"));
  EXPECT_EQ(form->dynmodel->itemText(1), QStringLiteral("Portable"));
  EXPECT_EQ(form->dynmodel->itemText(2), QStringLiteral("Airborne"));
  EXPECT_EQ(form->dynmodel->currentIndex(), 0);
  EXPECT_EQ(device->Settings().dynamicModel, 2);
}

TEST_F(FactoryResetStateTest, WithoutLoadedSettingsTheWindowShowsDefaultsAndNothingIsSent) {
  BuildWindow();
  form->SetValue(form->FLL, 1);
  form->SetValue(form->GNSS_BeiDou, 1);
  State().FirmwareMajor = 1;
  State().FirmwareMinor = 8;
  form->Factory_Click();
  EXPECT_TRUE(form->OUT1EN->isChecked());
  EXPECT_FALSE(form->FLL->isChecked());
  EXPECT_FALSE(form->GNSS_BeiDou->isChecked());
  EXPECT_FALSE(form->GNSS_BeiDou->isEnabled());
  EXPECT_TRUE(form->GNSS_GLONASS->isChecked());
  EXPECT_EQ(form->dynmodel->currentIndex(), 0);
  EXPECT_EQ(State().GnssMask, 0);
  EXPECT_EQ(State().DynamicModelCode, 0);
}

}  // namespace
}  // namespace qtx::testing
