// apply and diff on devices of other firmware and models than the simulation's: what a profile
// may not give them is refused before anything is sent, and a single-output profile leaves out
// what only echoes OUT1.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "ctl_run.h"
#include "exit_codes.h"
#include "device/device_family.h"

namespace qtx::ctl::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Command(std::initializer_list<uint8_t> bytes) {
  Bytes report(bytes);
  report.resize(65, 0);
  return report;
}

class ProfileCommand : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = dir.filePath(QStringLiteral("profile.json")).toStdString();
    std::ofstream(path) << text;
    return path;
  }
  QTemporaryDir dir;
  CtlRunner ctl;
};

TEST_F(ProfileCommand, ASettingTheFirmwareLacksIsRefusedAndNothingIsSent) {
  sim::SimDevice& device = ctl.Bus().AddDevice(
      sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTX00001", 0x0105));
  const std::string profile = Write(R"({"fll":true,"gnss":["gps"],"dynmodel":null})");
  for (const char* command : {"apply", "diff"}) {
    const CtlResult result = ctl.Run({command, QString::fromStdString(profile)});
    EXPECT_EQ(result.exitCode, kExitUsage) << command;
    EXPECT_NE(result.err.find("QTX00001: gnss: needs firmware 1.07 or later (the device has "
                              "1.05); nothing was sent"),
              std::string::npos)
        << result.err;
  }
  EXPECT_TRUE(device.ReceivedReports().empty());
  // The same profile without the setting suits it; a null setting is not sent.
  const CtlResult result =
      ctl.Run({"apply", QString::fromStdString(Write(R"({"fll":true,"gnss":null})"))});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(device.ReceivedReports(), std::vector<Bytes>{Command({0x00, 0x0B, 0x01})});
}

TEST_F(ProfileCommand, ASingleOutputProfileLeavesOutWhatEchoesOut1) {
  sim::SimDevice& device = ctl.Bus().AddDevice(
      sim::DeviceIdentity::ForModel(family::kProductId7310, u"QTX00002", 0x0108));
  const std::string profile = Write(
      R"({"model":"QTX-7310","single_output":true,"out1":"5000000","out1_exact":"5000000",
          "out2":"5000000","out2_exact":"5000000","pps":false,"nmea":false,
          "out1_low_power":true,"out2_low_power":true})");
  const CtlResult result = ctl.Run({"apply", QString::fromStdString(profile)});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  // OUT1 drives both stages on this model: code 6 then 10, 13 then 14.
  const Bytes pair = {0x00, 0x00, 0x00, 0x00, 0x40, 0x4B, 0x4C, 0x00};
  std::vector<Bytes> expected = {Command({0x00, 0x06}), Command({0x00, 0x0A}),
                                 Command({0x00, 0x0D, 0x01}), Command({0x00, 0x0E, 0x01})};
  std::copy(pair.begin(), pair.end(), expected[0].begin() + 2);
  std::copy(pair.begin(), pair.end(), expected[1].begin() + 2);
  EXPECT_EQ(device.ReceivedReports(), expected);
  EXPECT_EQ(ctl.Run({"diff", QString::fromStdString(profile)}).exitCode, kExitOk);
}

}  // namespace
}  // namespace qtx::ctl::testing
