// Recordings played back by the simulated device on virtual time: watch prints one line per
// epoch of gpsd's real captures, record writes what the device brought, and replaying that
// recording, as bytes or as a report log, prints the same lines again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "ctl_run.h"
#include "demo_family.h"
#include "exit_codes.h"
#include "replay_options.h"
#include "support/receiver_captures.h"

namespace qtx::ctl::testing {
namespace {

using qtx::testing::Capture;

// The demo's two-output device alone, its receiver playing file.
void PlayFile(CtlRunner& ctl, const std::string& file, double speed = 1.0) {
  // The family brings two devices. With the single-output one unplugged, the commands find exactly
  // one and need no --serial.
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), sim::DemoFamilyOptions{});
  ctl.Bus().Unplug(*family.singleOutput);
  sim::ReceiverRecording recording;
  std::string reason;
  // A fatal failure leaves only this helper, not the test that called it: the test is marked
  // failed but runs on with a device that plays nothing.
  ASSERT_EQ(sim::LoadReceiverRecording(file, recording, reason), sim::RecordingLoad::kLoaded)
      << reason;
  sim::PlayRecording(*family.twoOutputs, std::move(recording), sim::ReplayPace{speed, false});
}

// Each call has its own runner, and with it its own bus and clock, so the recording starts from
// its beginning every time and two results can be compared. The count makes watch end by itself
// after that many epochs.
CtlResult Watch(const std::string& file, std::size_t epochs) {
  CtlRunner ctl;
  PlayFile(ctl, file);
  return ctl.Run({"watch", "--json", "--count", QString::number(epochs)});
}

// Turns the output of watch back into epochs, in the order printed. Empty parts are skipped
// because the output ends with a newline. A line that cannot be read fails the test at once and is
// left out of the result, so the comparison that follows comes up short as well.
std::vector<qtx::testing::EpochSeen> Lines(const std::string& out) {
  std::vector<qtx::testing::EpochSeen> epochs;
  for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
    const auto epoch = qtx::testing::EpochFromJsonLine(line);
    EXPECT_TRUE(epoch.has_value()) << line.toStdString();
    if (epoch) epochs.push_back(*epoch);
  }
  return epochs;
}

// The parameter is the name of a capture, from which LoadCapture gives the file's path, the epochs
// expected of it and its raw bytes.
class ReplayedCapture : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayedCapture, WatchPrintsOneLinePerEpochOfTheCapture) {
  const Capture capture = qtx::testing::LoadCapture(GetParam());
  // Without this a capture that loaded no epochs would ask watch for a count of 0 and compare
  // nothing with nothing.
  ASSERT_FALSE(capture.pvts.empty());
  const CtlResult result = Watch(capture.path, capture.pvts.size());
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  qtx::testing::ExpectEpochsOfCapture(capture, Lines(result.out));
}

// The recording waits for its reader: a watch that starts well after the device was plugged in
// (as a process that is started after the simulation) still gets the capture's first epoch.
TEST_P(ReplayedCapture, AReaderThatComesLateStillGetsEveryEpoch) {
  const Capture capture = qtx::testing::LoadCapture(GetParam());
  CtlRunner ctl;
  // The speed makes lateness costly: a recording that ran from the moment of plugging in would be
  // 40 times the clock's advance further on, 400,000 for the 10,000 below, before watch opens the
  // device.
  PlayFile(ctl, capture.path, 40.0);
  ctl.Clock().Advance(10'000);
  const CtlResult result = ctl.Run({"watch", "--json", "--count", QString::number(capture.pvts.size())});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  qtx::testing::ExpectEpochsOfCapture(capture, Lines(result.out));
}

// The direct watch is the reference. The capture is then recorded in each of the two formats, and
// a watch of that file has to print the very same text.
TEST_P(ReplayedCapture, ARecordingOfTheReplayReplaysAsTheCaptureDoes) {
  const Capture capture = qtx::testing::LoadCapture(GetParam());
  const CtlResult direct = Watch(capture.path, capture.pvts.size());
  ASSERT_EQ(direct.exitCode, kExitOk) << direct.err;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Long enough for every epoch of the capture, with the rate probe at the start.
  const QString seconds = QString::number(capture.pvts.size() + 3);
  for (const bool reports : {false, true}) {
    SCOPED_TRACE(reports ? "report log" : "receiver bytes");
    const std::string file = dir.filePath(reports ? "log" : "ubx").toStdString();
    CtlRunner recorder;
    PlayFile(recorder, capture.path);
    // The duration is what ends this recording: no interruption is set, unlike in RecordUntil.
    QStringList arguments{"record", QString::fromStdString(file), "--duration", seconds};
    if (reports) arguments << "--reports";
    const CtlResult recorded = recorder.Run(arguments);
    ASSERT_EQ(recorded.exitCode, kExitOk) << recorded.err;
    // Neither the option --reports nor any other sign of the format is passed on, so the loader
    // must tell both kinds of recording from the file alone.
    const CtlResult again = Watch(file, capture.pvts.size());
    ASSERT_EQ(again.exitCode, kExitOk) << again.err;
    EXPECT_EQ(again.out, direct.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, ReplayedCapture,
                         ::testing::Values("ublox-neo-f9v", "ublox-neo-m8l", "ublox-zed-f9p-hp",
                                           "ublox-zed-f9p-sfrbx", "ublox-zed-f9t-rtcm3"),
                         [](const auto& info) {
                           // GoogleTest does not take a hyphen in a parameter's name, so
                           // "ublox-neo-f9v" becomes "ublox_neo_f9v".
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Written with TEST, so it does not use the fixture of the same name and has no parameter; the
// parameterised tests run under the prefix Captures. A receiver that talks but never sends the
// message an epoch is made of must end in the timeout code, with standard output empty and the
// reason on standard error.
TEST(ReplayedCapture, AReceiverWithoutNavPvtGivesNoEpochAndStatusSaysWhy) {
  const Capture capture = qtx::testing::LoadCapture("ublox-aek-4t");
  CtlRunner ctl;
  PlayFile(ctl, capture.path);
  const CtlResult result = ctl.Run({"status", "--json"});
  EXPECT_EQ(result.exitCode, kExitTimeout);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("the receiver sent no NAV-PVT"), std::string::npos) << result.err;
}

// The text must be equal although the reports arrive 50 times as fast, so nothing that depends on
// the time of arrival may get into a line.
TEST(ReplayedCapture, FasterReplayPrintsTheSameLines) {
  const Capture capture = qtx::testing::LoadCapture("ublox-zed-f9p-hp");
  CtlRunner fast;
  PlayFile(fast, capture.path, 50);
  const CtlResult result = fast.Run({"watch", "--json", "--count", "29"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(result.out, Watch(capture.path, 29).out);
}

// No device is on the bus here, and the result is still a usage error: the arguments have to be
// checked before a device is looked for. A duration of 0 is refused just as one that is no number.
TEST(RecordCommand, RefusesAMissingFileArgumentAndABadDuration) {
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"record"}, "give one FILE"},
      {{"record", "a", "b"}, "give one FILE"},
      {{"record", "a", "--duration", "0"}, "--duration needs"},
      {{"record", "a", "--duration", "soon"}, "--duration needs"},
  };
  for (const Case& c : cases) {
    CtlRunner ctl;
    const CtlResult result = ctl.Run(c.arguments);
    EXPECT_EQ(result.exitCode, kExitUsage) << c.arguments.join(' ').toStdString();
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// Plays the capture on the demo's two-output device and records it until stop says so.
struct Recorded {
  // What the command returned, beside the bytes that the file held once the command was over. They
  // are copied out because the temporary directory goes when the helper returns.
  CtlResult result;
  std::vector<uint8_t> file;
};
// The command asks stop again and again while it records. The callback gets the runner and the
// device, so it can end the recording by returning true, or change the bus and return false to let
// the command find out by itself.
Recorded RecordUntil(const std::function<bool(CtlRunner&, sim::SimDevice&)>& stop) {
  CtlRunner ctl;
  const sim::DemoFamily family = sim::AddDemoFamily(ctl.Bus(), sim::DemoFamilyOptions{});
  ctl.Bus().Unplug(*family.singleOutput);
  sim::ReceiverRecording recording;
  std::string reason;
  // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a value.
  EXPECT_EQ(sim::LoadReceiverRecording(qtx::testing::LoadCapture("ublox-neo-f9v").path,
                                       recording, reason),
            sim::RecordingLoad::kLoaded);
  sim::PlayRecording(*family.twoOutputs, std::move(recording), sim::ReplayPace{});
  sim::SimDevice& device = *family.twoOutputs;
  // Holds references to locals of this function, which is sound because the only run that calls it
  // ends before they go.
  ctl.interrupted = [&] { return stop(ctl, device); };
  QTemporaryDir dir;
  const QString path = dir.filePath("f9v.ubx");
  // The run is over when this line is done, so the file is complete before it is opened for
  // reading below.
  Recorded recorded{ctl.Run({"record", path}), {}};
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  recorded.file.assign(bytes.begin(), bytes.end());
  return recorded;
}

// The interruption comes after 6000 ms of virtual time, when the whole capture has been played,
// and for record it is the regular way to end: exit code 0 and no message.
TEST(RecordCommand, ASignalEndsTheRecordingWithEverythingThatCame) {
  const Recorded recorded =
      RecordUntil([](CtlRunner& ctl, sim::SimDevice&) { return ctl.Clock().NowMs() > 6000; });
  EXPECT_EQ(recorded.result.exitCode, kExitOk) << recorded.result.err;
  EXPECT_EQ(recorded.result.err, "");
  // Every byte of the capture after its comment lines, without the reports' idle filler.
  EXPECT_EQ(recorded.file, qtx::testing::LoadCapture("ublox-neo-f9v").stream);
}

TEST(RecordCommand, ADeviceThatGoesAwayEndsTheRecordingWithStatusOneKeepingWhatCame) {
  // The callback is asked many times and the device can be unplugged only once. It never asks to
  // stop, so the end of the recording must come from the missing device.
  bool unplugged = false;
  const Recorded recorded = RecordUntil([&](CtlRunner& ctl, sim::SimDevice& device) {
    if (!unplugged && ctl.Clock().NowMs() > 2500) {
      ctl.Bus().Unplug(device);
      unplugged = true;
    }
    return false;
  });
  EXPECT_EQ(recorded.result.exitCode, kExitDeviceError);
  EXPECT_NE(recorded.result.err.find("the device is gone"), std::string::npos)
      << recorded.result.err;
  // Should LoadCapture return by value, binding a reference to a member of the result keeps the
  // whole object alive to the end of the test.
  const std::vector<uint8_t>& stream = qtx::testing::LoadCapture("ublox-neo-f9v").stream;
  ASSERT_GT(recorded.file.size(), 1000u);
  // Shows that the recording was really cut short. It is also needed by the comparison below,
  // which reads as many bytes of stream as the file has and would run past the end of a shorter
  // one.
  ASSERT_LT(recorded.file.size(), stream.size());
  // What was kept is an unbroken beginning of the stream, with no gap and no filler.
  EXPECT_TRUE(std::equal(recorded.file.begin(), recorded.file.end(), stream.begin()));
}

// The directory inside the temporary one does not exist, so the file cannot be created. Both demo
// devices are attached, hence the serial; without it the command would stop at the choice. The
// exit code is the one for device errors, so only the message tells the two apart.
TEST(RecordCommand, AFileThatCannotBeWrittenIsAnIoError) {
  CtlRunner ctl;
  sim::AddDemoFamily(ctl.Bus(), sim::DemoFamilyOptions{});
  QTemporaryDir dir;
  const CtlResult result =
      ctl.Run({"record", dir.filePath("missing/dir/file"), "--serial", "QTX8A10473"});
  EXPECT_EQ(result.exitCode, kExitDeviceError);
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qtx::ctl::testing
