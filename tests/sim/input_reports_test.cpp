// The input-report stream of a simulated device as a reader of the platform seam sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_bus.h"
#include "sim_test_support.h"
#include "ubx_encoder.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Deframe;
using testing::FramesOf;
using testing::PollFor;
using testing::RateCommand;
using testing::ReadOnce;
using testing::ReceiverBytes;

// The fixture gives a test its own virtual clock and a bus driven by it, so time passes only when
// the test advances the clock. The usual order is Add, OpenOf, advance, read, close; reports that
// fall due before the open never reach the handle.
class InputReportsTest : public ::testing::Test {
 protected:
  // The default of 65 bytes is one report ID, one status byte, one count byte and room for 62
  // receiver bytes. The length goes into the identity before AddDevice, so the device has it from
  // the start.
  SimDevice& Add(uint16_t inputLength = 65) {
    DeviceIdentity identity = DeviceIdentity::ForModel(family::kProductId7308, u"IN1", 0x0108);
    identity.inputReportLength = inputLength;
    return bus.AddDevice(identity);
  }
  Handle OpenOf(SimDevice& device) { return bus.Open(bus.PathOf(device), false); }

  VirtualClock clock;
  // Must stay below clock: members are built in declaration order, and the bus is handed the clock
  // in its initializer.
  SimBus bus{clock};
};

TEST_F(InputReportsTest, NothingIsDueUntilTimeMoves) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  bool ok = false;
  // An empty read alone could also mean a failed one. The flag starts as false, so it must be set
  // by a read that succeeded and found nothing.
  EXPECT_TRUE(ReadOnce(bus, handle, &ok).empty());
  EXPECT_TRUE(ok);
  clock.Advance(8);
  EXPECT_EQ(ReadOnce(bus, handle).size(), 65u);
  EXPECT_TRUE(ReadOnce(bus, handle, &ok).empty());
  EXPECT_TRUE(ok);
  bus.Close(handle);
}

TEST_F(InputReportsTest, IdleDeviceSendsAStatusReportEveryEightMilliseconds) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  // 80 ms at one report per 8 ms gives 10 reports, joined in one read of 650 bytes.
  clock.Advance(80);
  const Bytes read = ReadOnce(bus, handle);
  ASSERT_EQ(read.size(), 10u * 65);
  for (std::size_t at = 0; at < read.size(); at += 65) {
    EXPECT_EQ(read[at + 0], 0x00) << "report ID";
    EXPECT_EQ(read[at + 1], kStatusAntennaOk) << "no fix yet";
    EXPECT_EQ(read[at + 2], 0x00) << "no receiver bytes";
  }
  bus.Close(handle);
}

TEST_F(InputReportsTest, StatusShowsFixAndShortedAntenna) {
  SimDevice& device = Add();
  device.Receiver().SetFixAfterMs(0);
  const Handle handle = OpenOf(device);
  clock.Advance(1200);  // the first solution, at 1 s, has the fix
  // Empties the queue. Otherwise the next read would begin with an old report, and at(1), the
  // status byte of the first report in the read, would show an earlier state.
  ReadOnce(bus, handle);
  clock.Advance(8);
  EXPECT_EQ(ReadOnce(bus, handle).at(1), kStatusAntennaOk | kStatusSignalOk);
  // Only the antenna bit may go; the signal bit has to survive, which shows that the two are set
  // independently.
  device.SetAntennaShorted(true);
  clock.Advance(8);
  EXPECT_EQ(ReadOnce(bus, handle).at(1), kStatusSignalOk);
  // The override replaces the whole status byte, so even the signal bit of a receiver that has a
  // fix disappears.
  device.SetStatusOverride(0x00);
  clock.Advance(8);
  EXPECT_EQ(ReadOnce(bus, handle).at(1), 0x00);
  bus.Close(handle);
}

TEST_F(InputReportsTest, InjectedFrameSplitsOverReportsAndReassembles) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  Bytes payload(92);
  // The cast wraps at 256, so index 37 gives 259 - 256 = 3. The 92 values all differ, so a lost or
  // swapped byte shows up in the payload comparison.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  const Bytes frame = ubx::EncodeFrame(0x01, 0x07, payload);  // 100 bytes: 62 + 38
  device.InjectReceiverBytes(frame);
  // 5 ms is less than the 8 ms idle interval, so the two reports are there because of the injected
  // bytes and not because a status report was due.
  clock.Advance(5);
  const Bytes read = ReadOnce(bus, handle);
  ASSERT_EQ(read.size(), 2u * 65);
  EXPECT_EQ(read[2], 62);
  EXPECT_EQ(read[65 + 2], 38);
  // Skips the first report (65), the three leading bytes of the second and its 38 frame bytes.
  // That leaves 62 - 38 = 24 bytes of filler.
  EXPECT_TRUE(std::all_of(read.begin() + 65 + 3 + 38, read.end(), [](uint8_t b) { return b == 0xFF; }))
      << "the rest of a part-filled report is the receiver's idle filler";
  const auto frames = Deframe(ReceiverBytes(read, 65));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].messageClass, 0x01);
  EXPECT_EQ(frames[0].messageId, 0x07);
  EXPECT_EQ(frames[0].payload, payload);
  bus.Close(handle);
}

TEST_F(InputReportsTest, NoNavigationMessageUntilTheHostAsks) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  // Solutions fall due in these 5 s, but message rates start at zero, so no frame may appear.
  const Bytes stream = ReceiverBytes(PollFor(bus, clock, handle, 5000), 65);
  EXPECT_TRUE(stream.empty());
  bus.Close(handle);
}

struct RateCase {
  std::string name;
  uint8_t rate;
  // Rate 10 puts out at 1, 11 and 21 s, hence 3; the next would be at 31 s. Rate 255 puts out at 1
  // s and then not before 256 s, hence 1.
  std::size_t expectedIn30s;  // the first output comes with the next solution
};

class MessageRateTest : public InputReportsTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MessageRateTest, CfgMsgThroughCommandEightSetsTheRate) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  ASSERT_TRUE(bus.SetFeature(handle, RateCommand(0x01, 0x07, GetParam().rate)));
  // The extra 500 ms let the solution of second 30 arrive while staying clear of the one at 31 s.
  const auto frames = Deframe(ReceiverBytes(PollFor(bus, clock, handle, 30500), 65));
  ASSERT_FALSE(frames.empty());
  // The acknowledgement precedes any navigation output, and its payload names the command it
  // answers, 06 01. It is also why the stream is not empty when the rate is 0.
  EXPECT_EQ(frames[0].messageClass, 0x05);
  EXPECT_EQ(frames[0].messageId, 0x01);
  EXPECT_EQ(frames[0].payload, (Bytes{0x06, 0x01}));
  EXPECT_EQ(FramesOf(frames, 0x01, 0x07).size(), GetParam().expectedIn30s);
  EXPECT_TRUE(FramesOf(frames, 0x01, 0x35).empty());
  bus.Close(handle);
}

INSTANTIATE_TEST_SUITE_P(Rates, MessageRateTest,
                         ::testing::Values(RateCase{"EverySolution", 1, 30},
                                           RateCase{"EveryTenth", 10, 3},
                                           RateCase{"Every255th", 255, 1},
                                           RateCase{"Off", 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(InputReportsTest, RateZeroStopsAMessage) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  // The results are not checked here; the three acknowledgements counted below prove that the
  // commands arrived.
  for (uint8_t id : {0x35, 0x22, 0x07}) bus.SetFeature(handle, RateCommand(0x01, id, 1));
  auto frames = Deframe(ReceiverBytes(PollFor(bus, clock, handle, 3500), 65));
  EXPECT_EQ(FramesOf(frames, 0x01, 0x07).size(), 3u);
  EXPECT_EQ(FramesOf(frames, 0x01, 0x22).size(), 3u);
  EXPECT_EQ(FramesOf(frames, 0x01, 0x35).size(), 3u);
  EXPECT_EQ(FramesOf(frames, 0x05, 0x01).size(), 3u);

  bus.SetFeature(handle, RateCommand(0x01, 0x35, 0));
  // Runs from 3.5 s to 6.5 s and so covers the solutions at 4, 5 and 6 s. The messages left on
  // must go on undisturbed.
  frames = Deframe(ReceiverBytes(PollFor(bus, clock, handle, 3000), 65));
  EXPECT_TRUE(FramesOf(frames, 0x01, 0x35).empty());
  EXPECT_EQ(FramesOf(frames, 0x01, 0x07).size(), 3u);
  bus.Close(handle);
}

TEST_F(InputReportsTest, NavPvtCarriesTimeAndPositionAtTheirOffsets) {
  SimDevice& device = Add();  // default epoch 2024-03-07 09:05:00 at time 0, fix after 2 s
  const Handle handle = OpenOf(device);
  bus.SetFeature(handle, RateCommand(0x01, 0x07, 1));
  const auto pvts = FramesOf(Deframe(ReceiverBytes(PollFor(bus, clock, handle, 3500), 65)), 0x01, 0x07);
  ASSERT_EQ(pvts.size(), 3u);
  // Checks the length first, because the fixed offsets below are read without a bounds check.
  for (const auto& pvt : pvts) ASSERT_EQ(pvt.payload.size(), 92u);

  const Bytes& beforeFix = pvts[0].payload;  // 09:05:01
  // The year is little-endian, E8 07 = 0x07E8 = 2024, then month, day, hour, minute and second.
  // The eighth byte holds the validity flags, 03 without a fix and 37 with one.
  EXPECT_EQ(Bytes(beforeFix.begin() + 4, beforeFix.begin() + 12),
            (Bytes{0xE8, 0x07, 0x03, 0x07, 0x09, 0x05, 0x01, 0x03}));
  EXPECT_EQ(beforeFix[20], 0x00) << "no fix";
  EXPECT_EQ(testing::I32At(beforeFix, 28), 0);

  // Uses the third solution because the second falls exactly on the 2 s at which the fix begins.
  const Bytes& withFix = pvts[2].payload;  // 09:05:03
  EXPECT_EQ(Bytes(withFix.begin() + 4, withFix.begin() + 12),
            (Bytes{0xE8, 0x07, 0x03, 0x07, 0x09, 0x05, 0x03, 0x37}));
  EXPECT_EQ(withFix[20], 0x03) << "3D fix";
  EXPECT_GE(withFix[23], 4) << "numSV";
  // Thursday 09:05:03 is 4 * 86,400 + 32,703 = 378,303 s into the week; GPS time runs 18 leap
  // seconds ahead of UTC, giving 378,321 s.
  EXPECT_EQ(testing::I32At(withFix, 0), 378321000) << "iTOW";
  EXPECT_LE(std::abs(testing::I32At(withFix, 16)), 25) << "nano";
  // Longitude and latitude count in 1e-7 degree, so -14670 is -0.0014670 degrees; the height below
  // is in millimetres.
  EXPECT_EQ(testing::I32At(withFix, 24), -14670) << "lon";
  EXPECT_EQ(testing::I32At(withFix, 28), 514778161) << "lat";
  EXPECT_EQ(testing::I32At(withFix, 36), 45678) << "hMSL";
  bus.Close(handle);
}

TEST_F(InputReportsTest, ConstellationCommandDecidesWhatNavSatLists) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  bus.SetFeature(handle, testing::CommandReport(3, {0x01}));  // GPS only
  bus.SetFeature(handle, RateCommand(0x01, 0x35, 1));
  const auto sats = FramesOf(Deframe(ReceiverBytes(PollFor(bus, clock, handle, 3500), 65)), 0x01, 0x35);
  ASSERT_EQ(sats.size(), 3u);
  const Bytes& p = sats.back().payload;
  // Byte 5 is the number of satellite blocks. Requiring four keeps the loop below from passing on
  // an empty list.
  ASSERT_GE(p[5], 4);
  ASSERT_EQ(p.size(), 8u + 12u * p[5]);
  for (std::size_t n = 0; n < p[5]; ++n) EXPECT_EQ(p[8 + 12 * n], 0) << "block " << n;
  bus.Close(handle);
}

TEST_F(InputReportsTest, ReceiverMessageLongerThanTheReportIsCutAndRefused) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  // The length field says 0xFFFF, but only three payload bytes follow. The feature call still
  // succeeds; the refusal comes back later through the input stream.
  EXPECT_TRUE(bus.SetFeature(handle, testing::CommandReport(8, {0x06, 0x01, 0xFF, 0xFF, 0x01, 0x07, 0x01})));
  const auto frames = Deframe(ReceiverBytes(PollFor(bus, clock, handle, 2500), 65));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].messageClass, 0x05);
  EXPECT_EQ(frames[0].messageId, 0x00) << "ACK-NAK";
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 0);
  bus.Close(handle);
}

TEST_F(InputReportsTest, EachHandleQueuesAtMostSixtyFourReports) {
  SimDevice& device = Add();
  const Handle first = OpenOf(device);
  const Handle second = OpenOf(device);
  clock.Advance(1000);  // 125 idle reports
  EXPECT_EQ(ReadOnce(bus, first).size(), 64u * 65);
  EXPECT_TRUE(ReadOnce(bus, first).empty());
  EXPECT_EQ(ReadOnce(bus, second).size(), 64u * 65) << "every handle has its own queue";
  // Of the 125 reports 61 do not fit into a queue, and the device adds up the losses of both
  // handles: 122.
  EXPECT_EQ(device.ReportsLost(), 2u * (125 - 64));
  bus.Close(first);
  bus.Close(second);
}

TEST_F(InputReportsTest, ReadTakesOnlyWholeReportsThatFit) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  clock.Advance(40);  // 5 reports
  // Two reports take 130 bytes and a third would need 195, so 32 bytes of the buffer stay unused
  // and three reports remain queued.
  EXPECT_EQ(ReadOnce(bus, handle, nullptr, 162).size(), 130u);
  EXPECT_EQ(ReadOnce(bus, handle).size(), 3u * 65);
  bus.Close(handle);
}

TEST_F(InputReportsTest, BufferShorterThanAReportGetsItsStart) {
  SimDevice& device = Add();
  const Handle handle = OpenOf(device);
  clock.Advance(16);
  EXPECT_EQ(ReadOnce(bus, handle, nullptr, 10).size(), 10u);
  EXPECT_EQ(ReadOnce(bus, handle).size(), 65u) << "the cut report is gone, the next one stays";
  bus.Close(handle);
}

TEST_F(InputReportsTest, ReportsBeforeTheOpenAreNotDelivered) {
  SimDevice& device = Add();
  clock.Advance(500);
  // By now 62 reports have fallen due. A queue filled before the open would make the read below
  // far longer than one report.
  const Handle handle = OpenOf(device);
  clock.Advance(8);
  EXPECT_EQ(ReadOnce(bus, handle).size(), 65u);
  bus.Close(handle);
}

struct OddLengthCase {
  std::string name;
  uint16_t inputLength;
  // Compared only when carriesReceiverBytes is false; the cases that carry bytes return no fixed
  // number of reports and leave it at 0.
  std::size_t reportsIn80ms;
  bool carriesReceiverBytes;
};

class OddInputLengthTest : public InputReportsTest, public ::testing::WithParamInterface<OddLengthCase> {};

TEST_P(OddInputLengthTest, SendsReportsOfItsOwnLengthWithWhateverFits) {
  const OddLengthCase& c = GetParam();
  SimDevice& device = Add(c.inputLength);
  const Handle handle = OpenOf(device);
  const Bytes frame = ubx::EncodeFrame(0x01, 0x22, Bytes(20, 0x11));
  device.InjectReceiverBytes(frame);
  // Its acknowledgement is a second frame that has to pass through the same reports as the
  // injected one.
  bus.SetFeature(handle, RateCommand(0x01, 0x35, 1));
  Bytes all;
  for (int i = 0; i < 8; ++i) {
    clock.Advance(10);
    const Bytes read = ReadOnce(bus, handle);
    // The max avoids a division by zero for length 0. There the remainder proves nothing, and the
    // total size checked below does the work.
    EXPECT_EQ(read.size() % std::max<std::size_t>(c.inputLength, 1), 0u);
    all.insert(all.end(), read.begin(), read.end());
  }
  // With a length of 3 or less no receiver byte fits, yet idle reports still come: length 3 gives
  // 10 * 3 = 30 bytes.
  if (!c.carriesReceiverBytes) {
    EXPECT_EQ(all.size(), c.reportsIn80ms * c.inputLength);
    bus.Close(handle);
    return;
  }
  const auto frames = Deframe(ReceiverBytes(all, c.inputLength));
  ASSERT_EQ(FramesOf(frames, 0x01, 0x22).size(), 1u);
  EXPECT_EQ(FramesOf(frames, 0x01, 0x22)[0].payload, Bytes(20, 0x11));
  EXPECT_EQ(FramesOf(frames, 0x05, 0x01).size(), 1u);
  bus.Close(handle);
}

// The room for receiver bytes is the length minus 3. At 13 that is 10, so the 28-byte injected
// frame has to be pieced together from several reports.
INSTANTIATE_TEST_SUITE_P(
    Lengths, OddInputLengthTest,
    ::testing::Values(OddLengthCase{"ZeroSendsNothing", 0, 0, false},
                      OddLengthCase{"OneIsTheReportIdOnly", 1, 10, false},
                      OddLengthCase{"ThreeHasNoRoomForReceiverBytes", 3, 10, false},
                      OddLengthCase{"ThirteenCarriesTenBytes", 13, 0, true},
                      OddLengthCase{"TwoHundredCarries197Bytes", 200, 0, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(InputReportsTest, ReceiverRestartsWhenReplugged) {
  SimDevice& device = Add();
  Handle handle = OpenOf(device);
  bus.SetFeature(handle, RateCommand(0x01, 0x07, 1));
  PollFor(bus, clock, handle, 2000);
  // The old handle is closed after the unplug and a new one opened after the plug, so nothing
  // below depends on the earlier handle.
  bus.Unplug(device);
  bus.Close(handle);
  bus.Plug(device);
  handle = OpenOf(device);
  EXPECT_EQ(device.Receiver().MessageRate(0x01, 0x07), 0);
  EXPECT_TRUE(ReceiverBytes(PollFor(bus, clock, handle, 3000), 65).empty());
  bus.Close(handle);
}

}  // namespace
}  // namespace qtx::sim
