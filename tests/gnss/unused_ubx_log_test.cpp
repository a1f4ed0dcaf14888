// Why a receiver message went unused, in the "qtx.ubx" log: real captures, which hold many
// messages the program does not read, log nothing by default; a NAV-PVT of a capture cut short
// logs one warning for its device however often it comes, and the rest only at debug level.
#include <QLabel>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gnss/nav_messages.h"
#include "gnss/ubx_parser.h"
#include "support/log_capture.h"
#include "support/receiver_captures.h"
#include "support/ubx_oracles.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t kCutTo = 36;  // hMSL, the last field the handling reads, is cut off

// The capture's first NAV-PVT frame: where it ends in the stream, and its payload.
std::pair<std::size_t, Bytes> FirstNavPvt(const Capture& capture) {
  const Bytes& s = capture.stream;
  for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
    if (s[i] != 0xB5 || s[i + 1] != 0x62 || s[i + 2] != 0x01 || s[i + 3] != 0x07) continue;
    const std::size_t length = s[i + 4] | s[i + 5] << 8;
    const auto payload = s.begin() + static_cast<std::ptrdiff_t>(i + 6);
    return {i + 8 + length, Bytes(payload, payload + static_cast<std::ptrdiff_t>(length))};
  }
  ADD_FAILURE() << capture.name << " holds no NAV-PVT";
  return {0, {}};
}

// The capture with its first NAV-PVT cut to kCutTo payload bytes (a frame of its own, with a
// checksum that matches) inserted copies times right after the whole one.
Bytes WithRuntNavPvt(const Capture& capture, int copies) {
  const auto [end, payload] = FirstNavPvt(capture);
  const Bytes runt = UbxFrame(0x01, 0x07, std::span<const uint8_t>(payload).first(kCutTo));
  Bytes out(capture.stream.begin(), capture.stream.begin() + static_cast<std::ptrdiff_t>(end));
  for (int n = 0; n < copies; ++n) out.insert(out.end(), runt.begin(), runt.end());
  out.insert(out.end(), capture.stream.begin() + static_cast<std::ptrdiff_t>(end),
             capture.stream.end());
  return out;
}

Lines UbxLines() {
  Lines lines;
  for (const auto& line : LogCapture::messages()) {
    if (line.first == "qtx.ubx") lines.push_back(line);
  }
  return lines;
}

// The service's and the command line's road: the stream framed as whole reads and every
// message handed to the epoch assembler with the device's log.
void AssembleWithLog(const Bytes& stream, UnusedUbxLog& log) {
  const auto state = std::make_unique<UbxFrameState>();
  NavEpochAssembler assembler;
  FrameUbxBytes(*state, stream, [&] {
    assembler.OnUbxMessage(state->MessageClass, state->MessageId, UbxPayload(*state), 0, &log);
  });
}

TEST(UnusedUbxLog, TheRealCapturesLogNothingByDefault) {
  const LogCapture capture;
  for (const std::string& name : CaptureNames()) {
    UnusedUbxLog log("QTX8A10473");
    AssembleWithLog(LoadCapture(name).stream, log);
  }
  EXPECT_EQ(UbxLines(), Lines{});
}

TEST(UnusedUbxLog, ARuntNavPvtIsOneWarningPerDeviceAndTheRestDebug) {
  const Capture zed = LoadCapture("ublox-zed-f9p-hp");
  const std::string warning = "QTX8A10473: NAV-PVT of 36 bytes is shorter than the 40 its "
                              "fields take: dropped";
  {
    const LogCapture capture;
    UnusedUbxLog log("QTX8A10473");
    AssembleWithLog(WithRuntNavPvt(zed, 50), log);
    EXPECT_EQ(UbxLines(), (Lines{{"qtx.ubx", warning}}));
  }
  {
    const LogCapture capture;
    QLoggingCategory::setFilterRules(QStringLiteral("qtx.ubx.debug=true"));
    UnusedUbxLog log("QTX8A10473");
    AssembleWithLog(WithRuntNavPvt(zed, 3), log);
    const Lines lines = UbxLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::pair{std::string("qtx.ubx"), warning}),
              3);
    // With debug on, the messages the program does not read say so too (NAV-POSECEF here).
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::pair{std::string("qtx.ubx"),
                                  std::string("QTX8A10473: class 0x01 id 0x01 (20 bytes) is not "
                                              "a message this program reads: ignored")}),
              lines.end());
  }
  {
    // Another device's runt is its own first one.
    const LogCapture capture;
    UnusedUbxLog first("QTX00001");
    UnusedUbxLog second("QTX00002");
    AssembleWithLog(WithRuntNavPvt(zed, 2), first);
    AssembleWithLog(WithRuntNavPvt(zed, 2), second);
    EXPECT_EQ(UbxLines(),
              (Lines{{"qtx.ubx", "QTX00001: NAV-PVT of 36 bytes is shorter than the 40 its "
                                 "fields take: dropped"},
                     {"qtx.ubx", "QTX00002: NAV-PVT of 36 bytes is shorter than the 40 its "
                                 "fields take: dropped"}}));
  }
}

TEST(UnusedUbxLog, RuntNavClockAndNavSatAreWarnedEachOnce) {
  const LogCapture capture;
  UnusedUbxLog log("QTX00001");
  const Bytes clock = UbxFrame(0x01, 0x22, Bytes(11, 0));
  const Bytes sat = UbxFrame(0x01, 0x35, Bytes(7, 0));
  Bytes stream;
  for (int n = 0; n < 4; ++n) {
    stream.insert(stream.end(), clock.begin(), clock.end());
    stream.insert(stream.end(), sat.begin(), sat.end());
  }
  AssembleWithLog(stream, log);
  EXPECT_EQ(UbxLines(),
            (Lines{{"qtx.ubx", "QTX00001: NAV-CLOCK of 11 bytes is shorter than the 12 its "
                               "fields take: dropped"},
                   {"qtx.ubx", "QTX00001: NAV-SAT of 7 bytes is shorter than the 8 its fields "
                               "take: dropped"}}));
}

class UnusedUbxWindowLog : public WindowTest {
 protected:
  void SetUp() override { BuildWindow(); }
  void Feed(const Bytes& bytes) {
    for (const uint8_t b : bytes) form->ParseUbxByte(b);
  }
};

TEST_F(UnusedUbxWindowLog, TheWindowLogsNothingForARealCapture) {
  const LogCapture capture;
  for (const std::string& name : CaptureNames()) Feed(LoadCapture(name).stream);
  EXPECT_EQ(UbxLines(), Lines{});
  // The capture's NAV-PVTs reached the captions.
  EXPECT_FALSE(form->UTC->text().isEmpty());
}

TEST_F(UnusedUbxWindowLog, ARuntNavPvtOfARealCaptureIsWarnedOnceAndShowsNothing) {
  const LogCapture capture;
  const Capture zed = LoadCapture("ublox-zed-f9p-hp");
  const auto [end, payload] = FirstNavPvt(zed);
  Feed(UbxFrame(0x01, 0x07, std::span<const uint8_t>(payload).first(kCutTo)));
  Feed(UbxFrame(0x01, 0x07, std::span<const uint8_t>(payload).first(kCutTo)));
  // No window has opened a device here, so the line names none.
  EXPECT_EQ(UbxLines(),
            (Lines{{"qtx.ubx", "NAV-PVT of 36 bytes is shorter than the 40 its fields take: "
                               "dropped"}}));
  EXPECT_TRUE(form->GPSposition->text().isEmpty());
  EXPECT_NE(form->MutableState().PositionShown, kSet);
}

}  // namespace
}  // namespace qtx::testing
