// The window against a simulated device playing gpsd's real captures on virtual time: its poll
// ticks read the input reports as they come, the time caption shows every NAV-PVT's second in
// turn, and the history keeps one sample per epoch with numSV and, where a NAV-SAT came, the
// count of satellites with a signal.
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "history_desk.h"
#include "replay_options.h"
#include "history/device_history.h"
#include "support/receiver_captures.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

class CaptureWindowTest : public WindowTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CaptureWindowTest, ShowsEveryEpochsTimeAndKeepsItInTheHistory) {
  const Capture capture = LoadCapture(GetParam());
  sim::SimDevice& device = AddDevice();
  sim::ReceiverRecording recording;
  std::string reason;
  ASSERT_EQ(sim::LoadReceiverRecording(capture.path, recording, reason), sim::RecordingLoad::kLoaded)
      << reason;
  sim::PlayRecording(device, std::move(recording), sim::ReplayPace{});
  StartWindow();
  form->Timer->stop();  // the ticks come from the test, 10 ms of virtual time apart

  std::vector<std::string> captions;
  const int64_t spanMs = static_cast<int64_t>(capture.pvts.size() + 3) * 1000;
  for (int64_t ms = 0; ms < spanMs; ms += 10) {
    Tick(10);
    const std::string caption = form->UTC->text().toStdString();
    if (caption.size() > 12 && (captions.empty() || captions.back() != caption)) {
      captions.push_back(caption);
    }
  }
  std::vector<std::string> expected;
  for (const CapturedPvt& pvt : capture.pvts) expected.push_back(pvt.utcCaption);
  EXPECT_EQ(captions, expected);

  // An epoch goes to the history with its last message when NAV-PVT, NAV-CLOCK and NAV-SAT
  // all came, else when the next one begins, and the last one an epoch interval after its
  // NAV-PVT: every one is in.
  DeviceHistory* history = form->Histories().Find(QStringLiteral("QTX00001"));
  ASSERT_NE(history, nullptr);
  const auto& samples = history->Samples().Samples();
  ASSERT_EQ(samples.Size(), capture.pvts.size());
  for (std::size_t i = 0; i < samples.Size(); ++i) {
    EXPECT_EQ(samples[i].satellites_used, capture.pvts[i].numSv) << i;
    const bool hasSat = std::find(capture.satItows.begin(), capture.satItows.end(),
                                  capture.pvts[i].itow) != capture.satItows.end();
    EXPECT_EQ(samples[i].HasSatellitesWithSignal(), hasSat) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureWindowTest,
                         ::testing::Values("ublox-neo-f9v", "ublox-zed-f9p-hp",
                                           "ublox-zed-f9t-rtcm3"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qtx::testing
