// qtx-gpsdoctl serve's command line: what it refuses before it serves anything.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "exit_codes.h"
#include "ctl/ctl_run.h"

namespace qtx::ctl::testing {
namespace {

// One refused command line. The message is only a part of the expected error text, and the name
// becomes the test's suffix, so it must be unique and made of letters, digits and underscores.
struct UsageCase {
  const char* name;
  QStringList arguments;
  const char* message;
};

class ServeUsageTest : public ::testing::TestWithParam<UsageCase> {};

// The reason must go to the error stream and leave the output empty, so that a caller reading the
// output never takes an error for a result.
TEST_P(ServeUsageTest, RefusedWithExitTwoAndTheReason) {
  CtlRunner ctl;
  const CtlResult result = ctl.Run(GetParam().arguments);
  EXPECT_EQ(result.exitCode, kExitUsage);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

// Several rows sit on an edge. Port 99999 is above 65535 and unit 256 is one past the last
// allowed. Unit 2 is in range but refused for want of a serial. "nan" needs its own row because
// each comparison with it is false, so a check for below -1 or above 1 would not catch it. The
// escape character must come out as a question mark, or the message itself could clear the user's
// screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServeUsageTest,
    ::testing::Values(
        UsageCase{"host_name", {"serve", "--metrics", "localhost:9810"}, "--metrics: the address must be a numeric"},
        UsageCase{"bad_port", {"serve", "--metrics", "127.0.0.1:99999"}, "--metrics: the port must be a number"},
        UsageCase{"stray_argument", {"serve", "/dev/ttyUSB0"}, "unexpected argument /dev/ttyUSB0"},
        UsageCase{"control_characters_shown_safely", {"serve", "a\x1b[2Jb"}, "unexpected argument a?[2Jb"},
        UsageCase{"unknown_option", {"serve", "--baud", "9600"}, "Unknown option 'baud'"},
        UsageCase{"empty_pty", {"serve", "--pty", ""}, "--pty: the path is empty"},
        UsageCase{"empty_pty_with_equals", {"serve", "--pty="}, "--pty: the path is empty"},
        UsageCase{"chrony_without_serial", {"serve", "--chrony-sock", "/run/chrony.qtx.sock"}, "give its --serial"},
        UsageCase{"shm_without_serial", {"serve", "--ntp-shm", "2"}, "give its --serial"},
        UsageCase{"shm_unit_not_a_number", {"serve", "--serial", "QTX8A10473", "--ntp-shm", "two"}, "--ntp-shm needs a unit number from 0 to 255"},
        UsageCase{"shm_unit_too_high", {"serve", "--serial", "QTX8A10473", "--ntp-shm", "256"}, "--ntp-shm needs a unit number"},
        UsageCase{"offset_not_a_number", {"serve", "--time-offset", "40ms"}, "--time-offset needs seconds from -1 to 1"},
        UsageCase{"offset_too_large", {"serve", "--time-offset", "2.5"}, "--time-offset needs seconds from -1 to 1"},
        UsageCase{"offset_not_finite", {"serve", "--time-offset", "nan"}, "--time-offset needs seconds"}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks for single words and not the whole text, so the help can be reworded as long as these stay
// in it.
TEST(ServeHelpTest, NamesItsOptionsAndTheTestSignals) {
  CtlRunner ctl;
  const CtlResult result = ctl.Run({"serve", "--help"});
  EXPECT_EQ(result.exitCode, kExitOk);
  for (const char* text : {"--serial", "--pty", "--metrics", "gpsd -b", "SIGUSR1", "SIGUSR2"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(ServeStartTest, APathThatIsNoLinkIsLeftAloneAndTheServiceDoesNotStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gps0"));
  // The temporary stream is flushed and closed at the end of this statement, so the content is on
  // disk before the command runs.
  std::ofstream(path.toStdString()) << "not a terminal";
  CtlRunner ctl;
  const CtlResult result = ctl.Run({"serve", "--serial", "QTX8A10473", "--pty", path});
  // The command line itself is valid, so this is a device error and not the usage exit code of the
  // cases above.
  EXPECT_EQ(result.exitCode, kExitDeviceError);
  EXPECT_NE(result.err.find("exists and is not a symlink"), std::string::npos) << result.err;
  std::ifstream file(path.toStdString());
  std::string content;
  std::getline(file, content);
  EXPECT_EQ(content, "not a terminal");
}

}  // namespace
}  // namespace qtx::ctl::testing
