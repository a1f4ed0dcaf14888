// One factory reset for both programs: for a table of starting states, the window's reset and
// the installed qtx-gpsdoctl's send the same commands, compared with literal bytes. The window's
// reloads after 1PPS and NMEA go off also switch the receiver's messages on; those belong to
// loading and are left out of the window's side.
#include <gtest/gtest.h>

#include <QTimer>
#include <string>
#include <vector>

#include "simulation_state.h"
#include "ctl_installed/installed_run.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

const std::string kSerial = "QTX8A10473";

std::string Cmd(uint8_t code, uint8_t value) { return LiteralReport({0x00, code, value}); }
const std::string kOut1TenMhz =
    LiteralReport({0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});
const std::string kOut2TenMhz =
    LiteralReport({0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});

// Low power, both frequencies, FLL, 1PPS and NMEA as every reset on firmware 1.8 sends them.
std::vector<std::string> Middle(const std::string& out1 = kOut1TenMhz,
                                const std::string& out2 = kOut2TenMhz) {
  return {Cmd(13, 0), Cmd(14, 0), out1, out2, Cmd(11, 0), Cmd(12, 0), Cmd(15, 0)};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct StartCase {
  const char* name;
  void (*start)(sim::DeviceSettings&);
  std::vector<std::string> expected;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class FactoryResetBytes : public WindowTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  sim::DeviceSettings Start() const {
    sim::DeviceSettings settings;
    GetParam().start(settings);
    return settings;
  }
};

TEST_P(FactoryResetBytes, WindowAndCommandLineSendTheSameCommands) {
  // The window, loaded from the device as at start-up.
  sim::SimDevice& device = AddDevice(family::kProductId7308, u"QTX8A10473", 0x0108);
  device.Settings() = Start();
  StartWindow();
  form->Timer->stop();
  const std::size_t before = device.ReceivedReports().size();
  form->Factory_Click();
  std::vector<std::string> window;
  for (std::size_t i = before; i < device.ReceivedReports().size(); ++i) {
    const std::vector<uint8_t>& report = device.ReceivedReports()[i];
    if (report.size() > 1 && report[1] == 0x08) continue;  // the reloads' message rates
    window.push_back(Hex(report));
  }
  EXPECT_EQ(window, GetParam().expected);

  // The command line, on a simulated device left in the same state.
  std::string error;
  ASSERT_TRUE(sim::SimulationStateFile(qEnvironmentVariable("QTX_SIMULATE_STATE").toStdString())
                  .Update([this](sim::SimulatedFamilyState& state) {
                    state[kSerial] = sim::SimulatedDeviceState{true, Start(), {}};
                  },
                          error))
      << error;
  const ProgramRun run = RunInstalled({QStringLiteral("factory-reset"), QStringLiteral("--yes"),
                                       QStringLiteral("--serial"),
                                       QString::fromStdString(kSerial)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> ctl;
  for (const std::string& line : run.record) ctl.push_back(line.substr(kSerial.size() + 1));
  EXPECT_EQ(ctl, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FactoryResetBytes,
    ::testing::Values(
        StartCase{"AlreadyDefault", [](sim::DeviceSettings&) {},
                  Join({Middle(), {Cmd(3, 0x47), Cmd(4, 0x02)}})},
        StartCase{"FllOnWithGpsAndGalileo",
                  [](sim::DeviceSettings& s) {
                    s.fllMode = true;
                    s.gnssMask = 0x05;
                  },
                  Join({{Cmd(11, 0)}, Middle(),
                        {Cmd(3, 0x07), Cmd(3, 0x47), Cmd(3, 0x47), Cmd(4, 0x02)}})},
        StartCase{"GpsOnlyPortable",
                  [](sim::DeviceSettings& s) {
                    s.gnssMask = 0x01;
                    s.dynamicModel = 0;
                  },
                  Join({Middle(), {Cmd(3, 0x03), Cmd(3, 0x07), Cmd(3, 0x47), Cmd(4, 0x02),
                                   Cmd(3, 0x47), Cmd(4, 0x02)}})},
        // GPS ticked beside BeiDou and GLONASS clears BeiDou in a nested handling: 0x41 twice.
        StartCase{"OutputsOffLowPowerOnBeiDouGlonassAirborne",
                  [](sim::DeviceSettings& s) {
                    s.outputsEnabled = false;
                    s.out1LowPower = true;
                    s.out2LowPower = true;
                    s.gnssMask = 0x48;
                    s.dynamicModel = 8;
                  },
                  Join({{Cmd(1, 3), Cmd(13, 0), Cmd(14, 0)}, Middle(),
                        {Cmd(3, 0x41), Cmd(3, 0x41), Cmd(3, 0x43), Cmd(3, 0x47), Cmd(4, 0x02),
                         Cmd(3, 0x47), Cmd(4, 0x02)}})},
        // Leaving 1PPS reloads the settings, so the device's own frequencies go out again.
        StartCase{"PpsWithOddFrequencies",
                  [](sim::DeviceSettings& s) {
                    s.ppsMode = true;
                    s.out1 = {0x20000000, 12'345'678};  // 12345678.125 Hz
                    s.out2 = {0x1999999A, 25'000'000};  // 25000000.1 Hz
                  },
                  Join({{Cmd(12, 0)},
                        Middle(LiteralReport({0x00, 0x06, 0x00, 0x00, 0x00, 0x20, 0x4E, 0x61,
                                              0xBC, 0x00}),
                               LiteralReport({0x00, 0x0A, 0x9A, 0x99, 0x99, 0x19, 0x40, 0x78,
                                              0x7D, 0x01})),
                        {Cmd(3, 0x47), Cmd(4, 0x02)}})},
        StartCase{"NmeaAndGalileoOnly",
                  [](sim::DeviceSettings& s) {
                    s.nmeaMode = true;
                    s.gnssMask = 0x04;
                  },
                  Join({{Cmd(15, 0)}, Middle(),
                        {Cmd(3, 0x05), Cmd(3, 0x07), Cmd(3, 0x47), Cmd(3, 0x47),
                         Cmd(4, 0x02)}})}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx::testing
