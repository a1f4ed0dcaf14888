// Writes a picture of the history window over six hours of the simulated receiver, with a
// shorted antenna, a lost signal and a receiver restart in them, so anyone can look at it.
// scripts/screenshots.sh runs it at 96 dpi, at 2x and with QTX_SCREENSHOT_PALETTE=dark.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "dark_palette.h"
#include "history_window.h"
#include "nav_solution.h"
#include "receiver_model.h"
#include "gnss/nav_messages.h"
#include "history/device_history.h"
#include "support/scripted_file_picker.h"

namespace qtx::testing {
namespace {

constexpr int64_t kStartUtcMs = 1'709'794'800'000;  // 2024-03-07T07:00:00Z
constexpr int64_t kHourMs = 3'600'000;

// The device's status byte at simulation time t: the antenna shorted for ten minutes after
// two hours, no signal for five minutes at half past three.
uint8_t StatusAt(int64_t t) {
  if (t >= 2 * kHourMs && t < 2 * kHourMs + 600'000) return 0x01;
  if (t >= 3 * kHourMs + 1'800'000 && t < 3 * kHourMs + 2'100'000) return 0x04;
  return 0x05;
}

// Six hours of epochs through the real assembly, one a second.
void FillSixHours(DeviceHistory& history) {
  sim::ReceiverConfig config;
  config.seed = 7308;
  config.fixAfterMs = 90'000;
  config.utcAtSimZeroMs = kStartUtcMs;
  sim::ReceiverModel receiver(config);
  NavEpochAssembler assembler;
  for (int64_t t = 0; t < 6 * kHourMs; t += 1000) {
    // A restart after four and a half hours: the fix comes back after a minute and a half.
    if (t == 4 * kHourMs + 1'800'000) receiver.PowerUp(t);
    const sim::NavSolution s = receiver.SolutionAt(t);
    assembler.SetStatusByte(StatusAt(t));
    assembler.OnUbxMessage(kUbxClassNav, kUbxIdNavPvt, sim::NavPvtPayload(s));
    assembler.OnUbxMessage(kUbxClassNav, kUbxIdNavClock, sim::NavClockPayload(s));
    if (const auto epoch = assembler.OnUbxMessage(kUbxClassNav, kUbxIdNavSat, sim::NavSatPayload(s))) {
      history.Add(*epoch);
    }
  }
}

TEST(HistoryScreenshot, SixHoursOfTheSimulatedReceiverAreWrittenAsPng) {
  DeviceHistory history("QTX8A10473");
  FillSixHours(history);
  ASSERT_EQ(history.Samples().Samples().Size(), 21'600u);

  const QPalette saved = QApplication::palette();
  if (qEnvironmentVariable("QTX_SCREENSHOT_PALETTE") == QStringLiteral("dark")) {
    QApplication::setPalette(DarkDesktopPalette());
  }
  ScriptedFilePicker files;
  HistoryWindow window(history, &files, nullptr, nullptr);
  window.resize(900, 520);
  window.show();
  window.ChooseSpan(2);  // 6 h
  QCoreApplication::processEvents();

  const QString dir = qEnvironmentVariable("QTX_SCREENSHOT_DIR", QStringLiteral(QTX_TEST_SCREENSHOT_DIR));
  ASSERT_TRUE(QDir().mkpath(dir));
  const QImage image = window.grab().toImage();
  QApplication::setPalette(saved);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + QStringLiteral("/history.png")));
}

}  // namespace
}  // namespace qtx::testing
