// A command whose configuration read fails ends its message with the platform's reason; a
// platform that keeps none, or a report in a format this program does not know, reads as before.
// events, following a device, says the reason and goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include <QTemporaryDir>

#include "ctl_run.h"
#include "exit_codes.h"
#include "support/refusing_get_feature.h"

namespace qtx::ctl::testing {
namespace {

constexpr int kNever = 1 << 30;

struct ReadFailureCase {
  std::string name;
  QStringList arguments;
  int platformRefusesFrom;  // the get-feature request that fails first, with the platform's reason
  bool deviceRefuses;       // the simulated device fails every request; the bus keeps no reason
  int reportFormat;
  std::string err;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class CommandConfigRead : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(CommandConfigRead, SaysWhyItFailed) {
  const ReadFailureCase& c = GetParam();
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  device.Faults().getFeatureFails = c.deviceRefuses;
  device.SetReportFormat(c.reportFormat);
  qtx::testing::RefusingGetFeature platform(ctl.Bus(), c.platformRefusesFrom);
  ctl.platform = &platform;

  const CtlResult result = ctl.Run(c.arguments);

  EXPECT_EQ(result.exitCode, kExitDeviceError);
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandConfigRead,
    ::testing::Values(
        ReadFailureCase{"Show", {"show"}, 1, false, 1,
                        "qtx-gpsdoctl show: the device did not return its configuration report: "
                        "hid_get_feature_report: Broken pipe\n"},
        ReadFailureCase{"ShowOnAPlatformWithoutReasons", {"show"}, kNever, true, 1,
                        "qtx-gpsdoctl show: the device did not return its configuration report\n"},
        ReadFailureCase{"SetOnAnUnknownFormat", {"set", "out1=10000000"}, kNever, false, 5,
                        "qtx-gpsdoctl set: the device did not return a configuration report this "
                        "program knows; nothing was sent\n"},
        ReadFailureCase{"SetsReadBack", {"set", "out1=10000000"}, 2, false, 1,
                        "qtx-gpsdoctl set: the device did not return its configuration for the "
                        "read-back: hid_get_feature_report: Broken pipe\n"},
        ReadFailureCase{"FactoryReset", {"factory-reset", "--yes"}, 1, false, 1,
                        "qtx-gpsdoctl factory-reset: the device did not return its configuration: "
                        "hid_get_feature_report: Broken pipe; nothing was sent\n"}),
    [](const auto& info) { return info.param.name; });

TEST(ProfileConfigRead, SaysWhyItFailed) {
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile.json"));
  std::ofstream(profile.toStdString()) << R"({"fll":true})";
  CtlRunner ctl;
  ctl.Bus().AddDevice();
  qtx::testing::RefusingGetFeature platform(ctl.Bus(), 1);
  ctl.platform = &platform;
  for (const char* command : {"apply", "diff"}) {
    const CtlResult result = ctl.Run({command, profile});
    EXPECT_EQ(result.exitCode, kExitDeviceError) << command;
    EXPECT_NE(result.err.find("QTX00001: the device did not return a configuration report this "
                              "program knows: hid_get_feature_report: Broken pipe; nothing was "
                              "sent\n"),
              std::string::npos)
        << result.err;
  }
}

// Following a device it reads itself, events says why the settings could not be read and goes on.
TEST(EventsConfigRead, SaysWhyItFailedAndFollowsOn) {
  QTemporaryDir empty;
  CtlRunner ctl;
  ctl.Bus().AddDevice();
  qtx::testing::RefusingGetFeature platform(ctl.Bus(), 1);
  ctl.platform = &platform;
  const int64_t t0 = ctl.Clock().NowMs();
  ctl.interrupted = [&] { return ctl.Clock().NowMs() - t0 >= 2'000; };
  const CtlResult result =
      ctl.Run({"events", "--follow", "--serial", "QTX00001", "--log", empty.path()});
  EXPECT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(result.err,
            "qtx-gpsdoctl events: QTX00001: cannot read the settings: "
            "hid_get_feature_report: Broken pipe\n");
  EXPECT_NE(result.out.find("QTX00001 firmware-seen instant"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace qtx::ctl::testing
