// Every attached device keeps its history and recording whichever device the window shows: the
// others are read alongside, and what is truly missing shows as a gap.
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "attached_readers.h"
#include "history_desk.h"
#include "gnss/nav_messages.h"
#include "history/device_history.h"
#include "history/history_plot.h"
#include "support/filling_writer.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// Runs the window against two simulated devices of one model. The window shows one of them, and
// time moves only through RunFor, so the tests do not depend on the machine's speed.
class AttachedHistoryTest : public WindowTest {
 protected:
  void SetUp() override {
    for (const char16_t* serial : {u"QTX00001", u"QTX00002"}) {
      sim::ReceiverConfig receiver;
      receiver.solutionPeriodMs = 100;  // an epoch a second at the window's rate
      receiver.fixAfterMs = 500;
      // Both devices are on the bus before the window starts. The pointers keep the order of the
      // serials, so devices[1] is QTX00002.
      devices.push_back(&sim.bus.AddDevice(
          sim::DeviceIdentity::ForModel(family::kProductId7308, serial, 0x0108), receiver));
    }
    StartWindow();
    form->Timer->stop();  // ticks come from the test, in virtual time
  }

  void RunFor(int64_t ms) {
    // Time moves in whole ticks of 50 ms, rounded up: RunFor(120) runs three ticks, 150 ms.
    for (int64_t t = 0; t < ms; t += 50) Tick(50);
  }
  void Show(const QString& serial) {
    form->ListSelect(form->SerNo, form->SerNo->findText(serial));
    // A failed ASSERT here returns from Show only; the calling test goes on.
    ASSERT_EQ(form->OpenedSerialForTest(), serial);
  }
  DeviceHistory* HistoryOf(const char* serial) {
    return form->Histories().Find(QString::fromLatin1(serial));
  }
  // The UTC seconds of the recorded rows, and how many gap lines there were.
  static std::vector<int> RowSeconds(const std::vector<std::string>& lines, int& gapLines) {
    std::vector<int> seconds;
    gapLines = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].rfind("# gap: ", 0) == 0) {
        ++gapLines;
        continue;
      }
      // 2027-01-03T00:10:32.000Z: hours, minutes and seconds into a count of seconds.
      const std::string& l = lines[i];
      // 00:10:32 becomes 0 * 3600 + 10 * 60 + 32 = 632. The date is left out, so the values
      // compare only within one UTC day.
      seconds.push_back(std::stoi(l.substr(11, 2)) * 3600 + std::stoi(l.substr(14, 2)) * 60 +
                        std::stoi(l.substr(17, 2)));
    }
    return seconds;
  }

  std::vector<sim::SimDevice*> devices;
};

TEST_F(AttachedHistoryTest, ADeviceNotShownKeepsItsHistoryFromTheStart) {
  const QString shown = form->OpenedSerialForTest();
  ASSERT_FALSE(shown.isEmpty());
  // Which device the window opens first is not assumed; the test asks and takes the other one.
  const char* other = shown == QStringLiteral("QTX00001") ? "QTX00002" : "QTX00001";
  RunFor(30'000);
  ASSERT_NE(HistoryOf(other), nullptr) << "the device not shown has no history";
  const uint64_t shownEpochs = HistoryOf(shown.toLatin1().constData())->Samples().EpochsAdded();
  EXPECT_GE(shownEpochs, 25u);
  // The device not shown may trail by two epochs, as the two are not read in step.
  EXPECT_GE(HistoryOf(other)->Samples().EpochsAdded() + 2, shownEpochs);
  // The readers hold only the device not shown; the shown one must not be read a second time
  // alongside the window.
  EXPECT_EQ(form->Readers().Serials(), std::vector<QString>{QString::fromLatin1(other)});
}

TEST_F(AttachedHistoryTest, ARecordingRunsOnWhileAnotherDeviceIsShown) {
  Show(QStringLiteral("QTX00001"));
  RunFor(3'000);
  ASSERT_NE(HistoryOf("QTX00001"), nullptr);
  std::vector<std::string> lines;
  std::string reason;
  ASSERT_TRUE(HistoryOf("QTX00001")->Recorder().Start(
      std::make_unique<FillingWriter>(lines, 100'000), "run.csv", reason));
  RunFor(3'000);
  // The recorded device passes from the window to a reader here, and back again at the second
  // switch. Both handovers must happen without losing a row.
  Show(QStringLiteral("QTX00002"));
  RunFor(30'000);
  Show(QStringLiteral("QTX00001"));
  RunFor(5'000);

  int gapLines = 0;
  const std::vector<int> seconds = RowSeconds(lines, gapLines);
  // The recording covers 3 + 30 + 5 = 38 seconds at about a row a second, so 36 leaves a little
  // room at the ends.
  ASSERT_GE(seconds.size(), 36u);
  EXPECT_EQ(gapLines, 0);
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    // A step of 1 is the next second; a single missed epoch would make it 2.
    EXPECT_LE(seconds[i] - seconds[i - 1], 1) << "a hole after row " << i;
  }
}

TEST_F(AttachedHistoryTest, AnUnpluggedDeviceLeavesAMarkedGapAndALineBreak) {
  Show(QStringLiteral("QTX00001"));
  RunFor(3'000);
  std::vector<std::string> lines;
  std::string reason;
  // The recording is made on the device not shown, so the gap has to be noticed by the side
  // reading, not by the window's own.
  ASSERT_TRUE(HistoryOf("QTX00002")->Recorder().Start(
      std::make_unique<FillingWriter>(lines, 100'000), "run.csv", reason));
  RunFor(3'000);
  sim.bus.Unplug(*devices[1]);
  RunFor(20'000);
  sim.bus.Plug(*devices[1]);
  RunFor(10'000);

  int gapLines = 0;
  const std::vector<int> seconds = RowSeconds(lines, gapLines);
  EXPECT_EQ(gapLines, 1);
  // adjacent_find stops at the row before the first jump of more than 5 seconds, so hole + 1 is
  // the first row after the device came back.
  const auto hole = std::adjacent_find(seconds.begin(), seconds.end(),
                                       [](int a, int b) { return b - a > 5; });
  ASSERT_NE(hole, seconds.end());
  // The device is away for 20 seconds; 15 is a lower bound that does not depend on exactly when
  // the rows stop and resume.
  EXPECT_GE(*(hole + 1) - *hole, 15);
  const HistoryPlot plot = BuildHistoryPlot(HistoryOf("QTX00002")->Samples(), kHistorySpans[0].ms);
  EXPECT_EQ(plot.gaps.size(), 1u);
  // One gap splits the satellite line in two: a run before the unplugging and one after it.
  EXPECT_EQ(LineRuns(plot.satellites).size(), 2u);
}

TEST_F(AttachedHistoryTest, ClosingSwitchesOffTheMessagesOfEveryDeviceAndClosesItsHandles) {
  RunFor(2'000);
  for (sim::SimDevice* device : devices) {
    // Both devices must be sending first, or the zero rates after the close would prove nothing.
    EXPECT_NE(device->Receiver().MessageRate(kUbxClassNav, kUbxIdNavPvt), 0);
  }
  CloseWindow();
  for (sim::SimDevice* device : devices) {
    EXPECT_EQ(device->Receiver().MessageRate(kUbxClassNav, kUbxIdNavPvt), 0);
  }
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  // A count of zero open handles does not by itself rule out a handle closed twice, so that is
  // checked separately.
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

}  // namespace
}  // namespace qtx::testing
