// The poll tick: what it takes from each read, the status it shows, losing and finding the
// device, and ticks that must not nest.
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "replay_hid_platform.h"
#include "satellite_chart_view.h"
#include "ubx_encoder.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One input report of length bytes: ID 0, status, data-present, then the receiver bytes.
Bytes InputReport(uint8_t status, uint8_t present, Bytes receiver, std::size_t length = 65) {
  // The buffer starts large enough for the header and all receiver bytes, so the copy cannot run
  // past its end even when length is small; the resize then cuts it to length. With the default 65
  // and four receiver bytes, 58 bytes of 0xFF filler follow them.
  Bytes report(std::max(length, receiver.size() + 3), 0xFF);
  report[0] = 0;
  report[1] = status;
  report[2] = present;
  std::copy(receiver.begin(), receiver.end(), report.begin() + 3);
  report.resize(length);
  return report;
}

// The receiver bytes of a 65-byte report that end in tail, filler before it.
Bytes EndingWith(const Bytes& tail) {
  // A 65-byte report has 62 bytes after its three header bytes, so a three-byte tail gets 59 bytes
  // of filler. The tail must not exceed 62 bytes, or the unsigned subtraction wraps. With the tail
  // last, the parser state after the tick shows exactly how far those bytes took it.
  Bytes bytes(62 - tail.size(), 0xFF);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// The count must not exceed the size of bytes, as the end iterator is not checked.
Bytes Prefix(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// Builds one read that carries several reports back to back.
Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Runs the window's tick on reads given byte for byte, then checks the parser and window state
// that the tick leaves. Discovery and opening still go through the simulated bus, so handle counts
// stay meaningful.
class PollLoopTest : public WindowTest {
 protected:
  // A window on the scripted bus with the device open, as after start-up but with no settings
  // loaded, so nothing but the scripted bytes reaches the parser.
  void OpenWithScriptedReads() {
    // Tests that loop over cases call this once per case. Each gets a new window, and so a fresh
    // state, while the simulated device is added only the first time.
    if (form) CloseWindow();
    if (device == nullptr) device = &AddDevice();
    form = std::make_unique<TestableForm>(Seams());
    // Form_Load is not called; the scan, the search and DeviceOpen are done by hand here, which
    // leaves the settings unread.
    form->Scan_USB_devices();
    State().DeviceOpen = form->FindTheHid();
    ASSERT_EQ(State().DeviceOpen, kSet);
    ASSERT_EQ(State().Capabilities.InputReportLength, 65);
  }

  Platform Seams() {
    Platform seams = sim.Seams();
    // Only the HID seam is replaced; the rest stays with the simulator, including the clock.
    seams.hid = &reads;
    return seams;
  }

  void ScriptedTick(Bytes bytes) {
    reads.Queue(std::move(bytes));
    Tick();
  }

  sim::ReplayHidPlatform reads{sim.bus};
  sim::SimDevice* device = nullptr;
};

// ----- What a read hands to the parser -----

TEST_F(PollLoopTest, ThreeWholeReportsAreParsedInOrderAndATrailingPartOfOneIsIgnored) {
  OpenWithScriptedReads();
  // A frame whose bytes up to checksum A fill three reports exactly (3 x 62 receiver bytes).
  Bytes payload(179);
  // The factor 7 is odd, so the values do not repeat within 256 bytes. A lost, doubled or swapped
  // byte among the 179 would therefore show in the comparison.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
  const Bytes frame = sim::ubx::EncodeFrame(0x0A, 0x04, payload);
  ASSERT_EQ(frame.size(), 3u * 62u + 1u);
  // The frame is 6 header bytes, 179 of payload and 2 of checksum, 187 in all. Three reports carry
  // 186, which leaves this one for the second tick.
  const uint8_t checksumB = frame.back();
  const auto part = [&](std::size_t c) {
    return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(c * 62),
                 frame.begin() + static_cast<std::ptrdiff_t>((c + 1) * 62));
  };
  // Parsed, the trailing ten bytes would complete the frame and begin another.
  const Bytes trailing = {0, 0x05, 7, checksumB, 0xB5, 0x62, 0x0B, 0x05, 0x00, 0x00};
  // The read is 3 x 65 + 10 = 205 bytes. The later reports carry status 0x00, which would show a
  // shorted antenna if it were used in place of the first report's 0x05.
  ScriptedTick(Concat({InputReport(0x05, 62, part(0)), InputReport(0x00, 62, part(1)),
                       InputReport(0x00, 62, part(2)), trailing}));

  // Checksum A matched: every receiver byte of the three reports went in, in order, and no more.
  EXPECT_EQ(State().ParserState, 8);
  EXPECT_EQ(State().MessageClass, 0x0A);
  EXPECT_EQ(State().MessageId, 0x04);
  EXPECT_EQ(State().PayloadLength, 179);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), State().PayloadBuffer.begin()));
  // Only the first report's status counts.
  EXPECT_EQ(form->Status->text(), QStringLiteral(" GPS signal OK"));
  EXPECT_EQ(State().StatusFlags, 0x05);

  // The filler after this byte cannot start a frame, so state 0 means that the frame was
  // completed.
  ScriptedTick(InputReport(0x05, 1, {checksumB}));
  EXPECT_EQ(State().ParserState, 0);
}

TEST_F(PollLoopTest, TheReadAsksForThirteenThousandBytesIntoTheBufferWithByteZeroCleared) {
  OpenWithScriptedReads();
  // A non-zero start value, so that the zero seen by the read must come from the tick.
  State().InputReportBuffer[0] = 0x77;
  ScriptedTick(InputReport(0x05, 0, {}));
  // Room for 200 reports of 65 bytes.
  EXPECT_EQ(reads.LastAsked(), 13000u);
  EXPECT_EQ(reads.LastBuffer(), State().InputReportBuffer.data());
  EXPECT_EQ(reads.LastByte0(), 0);
}

TEST_F(PollLoopTest, ReadsThatShowTheStatusButFeedNothing) {
  struct Case {
    std::string name;
    Bytes read;
    QString expectedStatus;
  };
  // Fed to the parser, these bytes would move it out of state 0.
  const Bytes frameStart = {0xB5, 0x62, 0x0A, 0x04};
  const std::vector<Case> cases = {
      {"fewer bytes than one report", Prefix(InputReport(0x04, 4, frameStart), 20),
       " No GPS signal"},
      {"byte 2 clear", InputReport(0x05, 0, frameStart), " GPS signal OK"},
      {"byte 2 clear in every report",
       Concat({InputReport(0x01, 0, frameStart), InputReport(0x05, 0, frameStart)}),
       " GPS antenna shorted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithScriptedReads();
    ScriptedTick(c.read);
    EXPECT_EQ(State().ParserState, 0);
    EXPECT_EQ(form->Status->text(), c.expectedStatus);
    EXPECT_EQ(form->Timer->interval(), 10);
  }
}

TEST_F(PollLoopTest, OnlyReportsWithByteTwoSetContributeTheirBytes) {
  OpenWithScriptedReads();
  // Each skipped report would leave a trace: the first would put 0x0B in the class, and the last
  // would carry the parser beyond state 3.
  ScriptedTick(Concat({InputReport(0x05, 0, {0xB5, 0x62, 0x0B}),
                       InputReport(0x05, 62, EndingWith({0xB5, 0x62, 0x0A})),
                       InputReport(0x05, 0, {0x0C, 0x0D})}));
  EXPECT_EQ(State().ParserState, 3);  // the class byte was the last one taken
  EXPECT_EQ(State().MessageClass, 0x0A);
}

TEST_F(PollLoopTest, ReadsWithNothingInThemOnlySpeedUpTheTimer) {
  struct Case {
    std::string name;
    Bytes read;
  };
  const std::vector<Case> cases = {
      {"no bytes", {}},
      {"only the report ID", {0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithScriptedReads();
    // Marker values that a tick would overwrite if it took a status from the read.
    form->Status->setText(QStringLiteral("before"));
    State().StatusFlags = 0x42;
    ASSERT_EQ(form->Timer->interval(), 100);
    ScriptedTick(c.read);
    EXPECT_EQ(form->Timer->interval(), 10);
    EXPECT_EQ(form->Status->text(), QStringLiteral("before"));
    EXPECT_EQ(State().StatusFlags, 0x42);
    EXPECT_EQ(State().DeviceOpen, kSet);
  }
}

TEST_F(PollLoopTest, ReportLengthsTooShortForReceiverBytesParseNothing) {
  // The first three bytes of a report are its header, so none of these lengths leaves room for a
  // receiver byte. The status is still taken from byte 1 of the read.
  for (uint16_t length : {0, 1, 2, 3}) {
    SCOPED_TRACE(length);
    OpenWithScriptedReads();
    State().Capabilities.InputReportLength = length;
    Bytes read = {0x00, 0x05, 0x1B, 0xB5, 0x62, 0x0A, 0x04};
    // The padding is non-zero, so byte 2 is set wherever a short report might be taken to begin,
    // and the data-present check cannot be what stops the parsing.
    read.resize(30, 0x01);
    ScriptedTick(read);
    EXPECT_EQ(State().ParserState, 0);
    EXPECT_EQ(form->Status->text(), QStringLiteral(" GPS signal OK"));
    EXPECT_EQ(State().DeviceOpen, kSet);
  }
}

TEST_F(PollLoopTest, ReportsOfFourBytesCarryOneReceiverByteEach) {
  OpenWithScriptedReads();
  State().Capabilities.InputReportLength = 4;
  // Fifteen bytes make three whole reports, which deliver 0xB5, 0x62 and 0x0A. The last three
  // bytes are a header without its receiver byte and are left alone.
  ScriptedTick({0, 5, 1, 0xB5, 0, 5, 1, 0x62, 0, 5, 1, 0x0A, 0, 5, 1});
  EXPECT_EQ(State().ParserState, 3);
  EXPECT_EQ(State().MessageClass, 0x0A);
}

// ----- Status -----

TEST_F(PollLoopTest, StatusCaptionAndBackgroundFollowTheAntennaAndSignalBits) {
  struct Case {
    uint8_t status;
    QString caption;
    bool opaque;
  };
  // Bit 0x04 stands for a good antenna and 0x01 for a good signal. The antenna is judged first:
  // 0x00 and 0xFB both read as shorted, whatever the signal bit says. Other bits have no
  // influence, as 0xFF and 0xFE show.
  const std::vector<Case> cases = {
      {0x05, " GPS signal OK", false},
      {0x04, " No GPS signal", true},
      {0x01, " GPS antenna shorted", true},
      {0x00, " GPS antenna shorted", true},
      {0xFF, " GPS signal OK", false},
      {0xFB, " GPS antenna shorted", true},
      {0xFE, " No GPS signal", true},
  };
  OpenWithScriptedReads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    form->Status->setText(QStringLiteral("before"));
    // Starts from the opposite of the expected value, so the tick has to set the background
    // itself.
    form->Status->setAutoFillBackground(!c.opaque);
    ScriptedTick(InputReport(c.status, 0, {}));
    EXPECT_EQ(form->Status->text(), c.caption);
    EXPECT_EQ(form->Status->autoFillBackground(), c.opaque);
    EXPECT_EQ(State().StatusFlags, c.status);
  }
}

// ----- Losing and finding the device -----

TEST_F(PollLoopTest, UnpluggingClosesOnceFlattensTheBarsAndSearchesUntilTheDeviceIsBack) {
  sim::SimDevice& device = AddDevice();
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  Tick();
  ASSERT_EQ(form->Timer->interval(), 10);
  // Hidden, tall and misplaced bars, so that flattening has to change all three fields.
  for (RectShape& bar : form->Sat) {
    bar.visible = false;
    bar.height = 500;
    bar.top = 100;
  }

  sim.bus.Unplug(device);
  Tick();
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  EXPECT_EQ(sim.bus.DoubleCloseCount(), 0u);
  EXPECT_EQ(form->Timer->interval(), 100);
  // A flat bar has no height and lies at 95% of the picture's outer height: 1900 for a height of
  // 2000 twips.
  const float flatTop = static_cast<float>(0.95 * form->PicSat->OuterHeightTwips());
  for (const RectShape& bar : form->Sat) {
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.height, 0);
    EXPECT_FLOAT_EQ(bar.top, flatTop);
  }

  // Searching: one walk on every tick for the list and the search, and the window shows no
  // device.
  const int enumerations = sim.bus.EnumerationCount();
  // The tick that lost the device is already over, so both of these are pure search ticks.
  Tick(100);
  Tick(100);
  EXPECT_EQ(sim.bus.EnumerationCount(), enumerations + 2);
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_FALSE(form->Status->isVisibleTo(form.get()));
  EXPECT_EQ(form->lblManuf->text(), QString());

  // Read before plugging in again, so that a higher count proves the settings were requested anew
  // and not kept from the first connection.
  const int requests = device.GetFeatureCount();
  sim.bus.Plug(device);
  Tick(100);
  EXPECT_EQ(State().DeviceOpen, kSet);
  // One handle is DeviceHandle and the other OverlappedHandle; both have to be closed when the
  // device is lost.
  EXPECT_EQ(sim.bus.OpenHandleCount(device), 2u);
  EXPECT_GT(device.GetFeatureCount(), requests);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(form->Timer->interval(), 100);  // until the first read
  Tick();
  EXPECT_EQ(form->Timer->interval(), 10);

  // The device is open again at this point, so the window must close before the handles can be
  // balanced.
  CloseWindow();
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
}

TEST_F(PollLoopTest, APendingReselectionLosesTheOpenDevice) {
  OpenWithScriptedReads();
  State().ReselectRequested = kSet;
  // Set by hand because the scripted start loads no settings; otherwise the check that it is
  // cleared would prove nothing.
  State().SettingsLoaded = kSet;
  // The read itself succeeds and the device is still plugged in, so the pending request alone
  // causes the loss.
  ScriptedTick(InputReport(0x05, 0, {}));
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  EXPECT_EQ(form->Timer->interval(), 100);
}

// ----- Ticks do not nest -----

TEST_F(PollLoopTest, ATickStartedDuringTheReadReturnsAtOnce) {
  OpenWithScriptedReads();
  // The hook re-enters the tick while the outer one is inside its read. A nested tick that went on
  // would make a second read; state 3 shows that the outer tick still parsed its own bytes.
  reads.OnNextRead([this] { form->Timer_Timer(); });
  ScriptedTick(InputReport(0x05, 62, EndingWith({0xB5, 0x62, 0x0A})));
  EXPECT_EQ(reads.Reads(), 1);
  EXPECT_EQ(State().ParserState, 3);
}

TEST_F(PollLoopTest, ATickDispatchedByTheTicksOwnEventProcessingReturnsAtOnce) {
  OpenWithScriptedReads();
  // Queued, so it runs only once events are processed, which the tick does itself while it is
  // still busy.
  QMetaObject::invokeMethod(qApp, [this] { form->Timer_Timer(); }, Qt::QueuedConnection);
  ScriptedTick(InputReport(0x05, 0, {}));
  EXPECT_EQ(reads.Reads(), 1);
  // The next tick of its own reads again.
  ScriptedTick(InputReport(0x05, 0, {}));
  // The block on nesting ends with the tick that set it; otherwise polling would stop after the
  // first one.
  EXPECT_EQ(reads.Reads(), 2);
}

}  // namespace
}  // namespace qtx::testing
