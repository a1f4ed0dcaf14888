// qtx-gpsdoctl events: reading a log with its filters and refusals, and following a device that
// no service serves by reading it itself.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "demo_family.h"
#include "exit_codes.h"
#include "sim_device.h"
#include "ctl/ctl_run.h"

namespace qtx::ctl::testing {
namespace {

// Four records and one line that is not JSON. The two signal-lost records are one outage: they
// share their start, and 00:10:00.000 to 00:10:30.500 is the 30.5 s of the second. The tests below
// compare with this text exactly, so a change here needs the same change there.
constexpr char kLog[] =
    R"({"detail":"1.08","event":"firmware-seen","phase":"instant","serial":"QTX8A10473","start":"2027-01-01T00:00:00.000Z"})"
    "\n"
    R"({"event":"signal-lost","holdover":true,"phase":"started","serial":"QTX8A10473","start":"2027-01-01T00:10:00.000Z"})"
    "\n"
    R"({"event":"antenna-shorted","phase":"started","serial":"QTX10B20981","start":"2027-01-01T00:10:05.000Z"})"
    "\n"
    "torn line\n"
    R"({"duration_s":30.5,"end":"2027-01-01T00:10:30.500Z","event":"signal-lost","holdover":true,"phase":"ended","serial":"QTX8A10473","start":"2027-01-01T00:10:00.000Z"})"
    "\n";

class EventsCommandTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the whole log is on disk
  // before a command reads it.
  void SetUp() override {
    std::ofstream(dir_.filePath(QStringLiteral("events.jsonl")).toStdString()) << kLog;
  }
  // Passes the directory to --log, not the file; the command finds events.jsonl in it.
  CtlResult Events(QStringList arguments) {
    return ctl_.Run(QStringList{QStringLiteral("events"), QStringLiteral("--log"), dir_.path()} +
                    arguments);
  }
  QTemporaryDir dir_;
  CtlRunner ctl_;
};

// The torn line must not fail the run. It is counted on the error stream, which keeps the output
// to records alone.
TEST_F(EventsCommandTest, PrintsTheLogOldestFirstAndSaysWhatItSkipped) {
  const CtlResult result = Events({});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  // An ended record is printed under its end time, not its start, with the duration in three
  // decimals: 30.5 becomes 30.500 s.
  EXPECT_EQ(result.out,
            "2027-01-01T00:00:00.000Z QTX8A10473 firmware-seen instant 1.08\n"
            "2027-01-01T00:10:00.000Z QTX8A10473 signal-lost started holdover\n"
            "2027-01-01T00:10:05.000Z QTX10B20981 antenna-shorted started\n"
            "2027-01-01T00:10:30.500Z QTX8A10473 signal-lost ended 30.500 s holdover\n");
  EXPECT_EQ(result.err, "qtx-gpsdoctl events: skipped 1 unreadable line\n");
}

// The time filter drops firmware-seen at 00:00:00, and the serial filter drops antenna-shorted,
// which belongs to the other device. The two records left come out exactly as they stand in the
// log.
TEST_F(EventsCommandTest, JsonSerialAndSinceFilter) {
  const CtlResult result =
      Events({"--json", "--serial", "QTX8A10473", "--since", "2027-01-01T00:05:00Z"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            R"({"event":"signal-lost","holdover":true,"phase":"started","serial":"QTX8A10473","start":"2027-01-01T00:10:00.000Z"})"
            "\n"
            R"({"duration_s":30.5,"end":"2027-01-01T00:10:30.500Z","event":"signal-lost","holdover":true,"phase":"ended","serial":"QTX8A10473","start":"2027-01-01T00:10:00.000Z"})"
            "\n");
}

TEST_F(EventsCommandTest, ABadSinceIsAUsageError) {
  // Among these are a plain word, a number with an unknown unit and a date with month 13; each
  // must be refused with a message that names the option.
  for (const char* since : {"yesterday", "5x", "2027-13-01T00:00:00Z", ""}) {
    const CtlResult result = Events({"--since", since});
    EXPECT_EQ(result.exitCode, kExitUsage) << since;
    EXPECT_NE(result.err.find("--since"), std::string::npos) << result.err;
  }
}

TEST(EventsFollow, AnUnservedDeviceIsReadByTheCommandItself) {
  CtlRunner ctl;
  QTemporaryDir empty;
  sim::DemoFamilyOptions options;
  options.fixAtPowerUp = true;
  options.utcAtStartMs = 1797751330000;
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), options);
  ctl.Bus().Unplug(*family.singleOutput);
  // Taken before the run, so the times in the callback count from the start of the command.
  const int64_t t0 = ctl.Clock().NowMs();
  // The signal is lost from 10 s to 30 s; the command stops at 40 s.
  ctl.interrupted = [&] {
    // The command's own polling of this callback drives the scenario: each call sets the signal
    // for the present virtual time and then says whether to stop. A poll at 10,000 ms takes the
    // signal away, one at 30,000 ms gives it back, and one at 40,000 ms ends the run.
    const int64_t t = ctl.Clock().NowMs() - t0;
    family.twoOutputs->SetSignalLost(t >= 10'000 && t < 30'000);
    return t >= 40'000;
  };
  const CtlResult result = ctl.Run({"events", "--follow", "--serial", "QTX8A10473", "--log",
                                    empty.path()});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_NE(result.out.find("QTX8A10473 firmware-seen instant 1.08\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("QTX8A10473 signal-lost started holdover\n"), std::string::npos)
      << result.out;
  const std::size_t ended = result.out.find("QTX8A10473 signal-lost ended ");
  ASSERT_NE(ended, std::string::npos) << result.out;
  // 29 is the length of the text searched for above, with its trailing space, so the number starts
  // there. std::stod stops at the space before the unit. If the serial or the event's name
  // changes, this count must change too.
  const double seconds = std::stod(result.out.substr(ended + 29));
  // The loss and the return are noticed only when the command polls and reads, so the duration may
  // be up to a second off the 20 s between them.
  EXPECT_NEAR(seconds, 20.0, 1.0) << result.out;
}

}  // namespace
}  // namespace qtx::ctl::testing
