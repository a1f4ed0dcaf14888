// The simulated receiver: its sky, its solutions and its answers to host messages.
#include "receiver_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Deframe;
using testing::FramesOf;

// Joins the frames in the order they were put out, because Deframe works on one run of bytes and
// the tests check order.
Bytes Concatenate(const std::vector<TimedFrame>& frames) {
  Bytes all;
  for (const TimedFrame& f : frames) all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  return all;
}

// Sends the eight-byte CFG-MSG form for a message of class 01, with a rate for the first of six
// ports and 0 for the others. The acknowledgement comes back as the return value and not through
// AdvanceTo, so tests that ignore it see only navigation output later.
std::vector<TimedFrame> SetRate(ReceiverModel& receiver, uint8_t id, uint8_t rate, int64_t nowMs) {
  const Bytes payload{0x01, id, rate, 0, 0, 0, 0, 0};
  return receiver.HandleMessage(0x06, 0x01, payload, nowMs);
}

TEST(ReceiverModel, CfgMsgIsAcknowledgedWithAckAck) {
  ReceiverModel receiver;
  const auto out = SetRate(receiver, 0x07, 1, 0);
  ASSERT_EQ(out.size(), 1u);
  // Sync bytes, class and ID, a little-endian length of 2, the acknowledged 06 01, then two
  // running sums over the six bytes from the class on: 5+1+2+0+6+1 = 15 = 0F, and the sum of the
  // partial sums, 56 = 38.
  EXPECT_EQ(out[0].bytes, (Bytes{0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x01, 0x0F, 0x38}));
  EXPECT_EQ(receiver.MessageRate(0x01, 0x07), 1);
}

struct HostMessageCase {
  std::string name;
  uint8_t messageClass;
  uint8_t messageId;
  Bytes payload;
  // Empty means that the receiver must stay silent, not even refusing.
  Bytes answer;  // all frames, concatenated
};

class HostMessageTest : public ::testing::TestWithParam<HostMessageCase> {};

TEST_P(HostMessageTest, AnswersAsTheReceiverWould) {
  ReceiverModel receiver;
  // Gives the rate poll something other than zero to report, the 07 in its expected answer. The
  // acknowledgement is dropped here, so it does not count towards the case.
  SetRate(receiver, 0x35, 7, 0);
  const HostMessageCase& c = GetParam();
  EXPECT_EQ(Concatenate(receiver.HandleMessage(c.messageClass, c.messageId, c.payload, 0)), c.answer);
}

// For CFG-MSG the payload length chooses the meaning: two bytes poll, three set one port, eight
// set all six. Five bytes fit none of these and are refused. Messages outside class 06 get no
// acknowledgement of either kind.
INSTANTIATE_TEST_SUITE_P(
    Messages, HostMessageTest,
    ::testing::Values(
        HostMessageCase{"CfgMsgOfWrongLengthIsRefused", 0x06, 0x01, {0x01, 0x07, 1, 0, 0},
                        {0xB5, 0x62, 0x05, 0x00, 0x02, 0x00, 0x06, 0x01, 0x0E, 0x33}},
        HostMessageCase{"UnknownCfgMessageIsRefused", 0x06, 0x99, {},
                        {0xB5, 0x62, 0x05, 0x00, 0x02, 0x00, 0x06, 0x99, 0xA6, 0xCB}},
        // The poll answer: CFG-MSG 01 35 with the six port rates, then the acknowledgement.
        HostMessageCase{"RatePollIsAnswered", 0x06, 0x01, {0x01, 0x35},
                        {0xB5, 0x62, 0x06, 0x01, 0x08, 0x00, 0x01, 0x35, 0x07, 0, 0, 0, 0, 0, 0x4C, 0x48,
                         0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x01, 0x0F, 0x38}},
        HostMessageCase{"NonCfgMessageIsIgnored", 0x0A, 0x04, {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiverModel, ShortCfgMsgSetsThePortItCameIn) {
  ReceiverModel receiver;
  // The three-byte form has no port field, so the rate lands in slot 0 alone and the other five
  // stay at zero.
  receiver.HandleMessage(0x06, 0x01, Bytes{0x01, 0x22, 5}, 0);
  EXPECT_EQ(receiver.MessageRates(0x01, 0x22), (std::array<uint8_t, 6>{5, 0, 0, 0, 0, 0}));
}

TEST(ReceiverModel, OnlyPortZeroRatesProduceOutput) {
  ReceiverModel receiver;
  // Slot 0 gets rate 0 and the other five get 1. Those rates are stored but schedule nothing, so
  // the next output time is never.
  receiver.HandleMessage(0x06, 0x01, Bytes{0x01, 0x07, 0, 1, 1, 1, 1, 1}, 0);
  EXPECT_TRUE(receiver.AdvanceTo(10000).empty());
  EXPECT_EQ(receiver.NextOutputMs(), kNeverMs);
}

TEST(ReceiverModel, MessagesOfOneSolutionComeInIdOrderAtTheEpoch) {
  ReceiverModel receiver;
  // Switched on in descending order on purpose, so that the ascending output below cannot come
  // from the order of the commands.
  for (uint8_t id : {0x35, 0x22, 0x07}) SetRate(receiver, id, 1, 0);
  EXPECT_EQ(receiver.NextOutputMs(), 1000);
  // AdvanceTo includes its end time: a solution at exactly 1000 ms is returned.
  const auto out = receiver.AdvanceTo(1000);
  ASSERT_EQ(out.size(), 3u);
  // Byte 3 of a frame is the message ID, after two sync bytes and the class.
  EXPECT_EQ(out[0].bytes[3], 0x07);
  EXPECT_EQ(out[1].bytes[3], 0x22);
  EXPECT_EQ(out[2].bytes[3], 0x35);
  for (const auto& f : out) EXPECT_EQ(f.atMs, 1000);
}

TEST(ReceiverModel, SolutionsFollowTheUtcGridAndTheConfiguredPeriod) {
  ReceiverConfig config;
  // Time zero lies 600 ms into a second, so the first 250 ms grid point, .750, comes at 150 ms.
  // The others up to 1000 ms are at 400, 650 and 900 ms.
  config.utcAtSimZeroMs = UnixMsFromUtc({2024, 12, 31, 23, 59, 59, 600});
  config.solutionPeriodMs = 250;
  ReceiverModel receiver(config);
  SetRate(receiver, 0x07, 1, 0);
  const auto pvts = FramesOf(Deframe(Concatenate(receiver.AdvanceTo(1000))), 0x01, 0x07);
  ASSERT_EQ(pvts.size(), 4u);  // 59.75, 00.00, 00.25, 00.50
  const Bytes& newYear = pvts[1].payload;
  // E9 07 is 2025: the solution 400 ms in has to carry over second, minute, hour, day, month and
  // year together.
  EXPECT_EQ(Bytes(newYear.begin() + 4, newYear.begin() + 11), (Bytes{0xE9, 0x07, 1, 1, 0, 0, 0}));
  const Bytes& quarter = pvts[2].payload;
  // 250 ms in nanoseconds. The wide margin of 0.4 ms is there because the receiver has no fix yet
  // and its time is still coarse.
  EXPECT_NEAR(testing::I32At(quarter, 16), 250000000, 400000);
}

TEST(ReceiverModel, NoFixBeforeTheConfiguredTime) {
  ReceiverConfig config;
  config.fixAfterMs = 5000;
  ReceiverModel receiver(config);
  // The limit is inclusive: 4999 ms is still without a fix and 5000 ms has one.
  EXPECT_FALSE(receiver.HasFix(4999));
  const NavSolution early = receiver.SolutionAt(4000);
  EXPECT_FALSE(early.fix);
  EXPECT_EQ(early.valid, 0x03);
  EXPECT_EQ(early.UsedCount(), 0);
  EXPECT_TRUE(receiver.HasFix(5000));
  EXPECT_EQ(receiver.SolutionAt(5000).valid, 0x37);
}

TEST(ReceiverModel, ValidFlagsAreSettable) {
  ReceiverModel receiver;
  // The first argument applies with a fix, the second without. With the default configuration 1 s
  // is before the fix and 3 s after it.
  receiver.SetValidFlags(0x07, 0x00);
  EXPECT_EQ(receiver.SolutionAt(1000).valid, 0x00);
  EXPECT_EQ(receiver.SolutionAt(3000).valid, 0x07);
}

TEST(ReceiverModel, SkyHoldsSeveralSystemsAndOnlyUsableSatellitesAreUsed) {
  ReceiverModel receiver;
  const NavSolution s = receiver.SolutionAt(60000);
  std::set<uint8_t> systems;
  for (const SatelliteReport& sat : s.satellites) {
    systems.insert(sat.gnssId);
    EXPECT_GE(sat.elev, 0);
    EXPECT_LT(sat.azim, 360);
    // The limits on signal and elevation hold for used satellites only; weaker or lower ones may
    // be listed but must not count towards the solution.
    if (sat.Used()) {
      EXPECT_GE(sat.cno, 20);
      EXPECT_GE(sat.elev, 5);
      EXPECT_NE(sat.gnssId, 1) << "SBAS gives corrections, not ranges";
    }
  }
  // The default mask leaves BeiDou out.
  EXPECT_EQ(systems, (std::set<uint8_t>{0, 1, 2, 6}));
  EXPECT_GE(s.UsedCount(), 8);
  EXPECT_LE(s.satellites.size(), 60u);
}

TEST(ReceiverModel, ConstellationMaskDecidesWhatIsTracked) {
  ReceiverModel receiver;
  // The bit position is the gnssId: 0x48 = 64 + 8 sets bits 6 and 3, the two systems expected
  // below.
  receiver.SetGnssMask(0x48);  // BeiDou and GLONASS
  std::set<uint8_t> systems;
  for (const SatelliteReport& sat : receiver.SolutionAt(60000).satellites) systems.insert(sat.gnssId);
  EXPECT_EQ(systems, (std::set<uint8_t>{3, 6}));

  receiver.SetGnssMask(0x02);  // SBAS alone cannot give a fix
  EXPECT_FALSE(receiver.SolutionAt(60000).fix);
}

TEST(ReceiverModel, SkyIsSeededAndChangesSlowly) {
  ReceiverConfig config;
  config.seed = 42;
  const ReceiverModel a(config);
  const ReceiverModel b(config);
  // This change must not reach a and b, which were built with seed 42, or the inequality below
  // would fail.
  config.seed = 43;
  const ReceiverModel other(config);
  EXPECT_EQ(NavSatPayload(a.SolutionAt(90000)), NavSatPayload(b.SolutionAt(90000)));
  EXPECT_NE(NavSatPayload(a.SolutionAt(90000)), NavSatPayload(other.SolutionAt(90000)));

  const NavSolution now = a.SolutionAt(100000);
  const NavSolution later = a.SolutionAt(110000);
  std::size_t matched = 0;
  for (const SatelliteReport& s : now.satellites) {
    for (const SatelliteReport& t : later.satellites) {
      // Pairs satellites by system and number, not by position, since one that sets or rises would
      // shift the lists against each other.
      if (s.gnssId != t.gnssId || s.svId != t.svId) continue;
      ++matched;
      EXPECT_LE(std::abs(s.elev - t.elev), 1) << int(s.gnssId) << "/" << int(s.svId);
      EXPECT_LE(std::abs(s.cno - t.cno), 4);
    }
  }
  // With 20 satellites now, at least 19 must be found again. This also stops the inner checks from
  // passing because nothing matched.
  EXPECT_GE(matched + 1, now.satellites.size()) << "at most one satellite sets in 10 s";
}

TEST(ReceiverModel, NavSatBlocksSitAtTwelveByteSteps) {
  ReceiverModel receiver;
  const NavSolution s = receiver.SolutionAt(60000);
  const Bytes p = NavSatPayload(s);
  ASSERT_EQ(p.size(), 8 + 12 * s.satellites.size());
  EXPECT_EQ(p[4], 1) << "version";
  EXPECT_EQ(p[5], s.satellites.size());
  for (std::size_t n = 0; n < s.satellites.size(); ++n) {
    const std::size_t at = 8 + 12 * n;
    const SatelliteReport& sat = s.satellites[n];
    EXPECT_EQ(p[at], sat.gnssId);
    EXPECT_EQ(p[at + 1], sat.svId);
    EXPECT_EQ(p[at + 2], sat.cno);
    // Elevation, azimuth and residual are signed in the message, so the raw bytes are cast back
    // before comparing; without the cast a negative value would read as a large positive one.
    EXPECT_EQ(static_cast<int8_t>(p[at + 3]), sat.elev);
    EXPECT_EQ(static_cast<int16_t>(testing::U16At(p, at + 4)), sat.azim);
    EXPECT_EQ(static_cast<int16_t>(testing::U16At(p, at + 6)), sat.prRes);
    // Bit 3 of the flags marks a satellite used in the solution.
    EXPECT_EQ((p[at + 8] & 0x08) != 0, sat.Used());
  }
}

TEST(ReceiverModel, NavClockReportsDriftOnceFixed) {
  ReceiverModel receiver;
  // At 1 s there is no fix, so the message keeps its full length but reports a drift of zero.
  const Bytes before = NavClockPayload(receiver.SolutionAt(1000));
  ASSERT_EQ(before.size(), 20u);
  EXPECT_EQ(testing::I32At(before, 8), 0);
  const Bytes after = NavClockPayload(receiver.SolutionAt(30000));
  EXPECT_EQ(static_cast<uint32_t>(testing::I32At(after, 0)), GpsTimeOfWeekMs(receiver.Config().utcAtSimZeroMs + 30000));
  EXPECT_LE(std::abs(testing::I32At(after, 4)), 500000) << "bias kept within half a millisecond";
  EXPECT_LE(std::abs(testing::I32At(after, 8)), 300) << "drift in ns/s";
  EXPECT_GT(testing::I32At(after, 12), 0);
}

TEST(ReceiverModel, PositionNoiseIsBoundedAndSeeded) {
  ReceiverModel receiver;
  receiver.SetPositionNoiseMm(2000);
  const ReceiverPosition home = receiver.Config().position;
  bool moved = false;
  // Starts at 3 s, after the default fix time, so the positions compared belong to a fixed
  // receiver.
  for (int64_t t = 3000; t < 20000; t += 1000) {
    const ReceiverPosition p = receiver.SolutionAt(t).position;
    EXPECT_LE(std::abs(p.lat - home.lat), 180);  // 2 m is about 180e-7 degree of latitude
    EXPECT_LE(std::abs(p.hMslMm - home.hMslMm), 3000);
    // Remembers whether any solution differed from home. Without it a model that adds no noise
    // would satisfy the bounds above.
    moved = moved || p != home;
  }
  EXPECT_TRUE(moved);
}

TEST(ReceiverModel, PowerUpForgetsRatesAndTheFix) {
  ReceiverModel receiver;
  SetRate(receiver, 0x07, 1, 0);
  EXPECT_TRUE(receiver.HasFix(5000));
  receiver.PowerUp(5000);
  EXPECT_EQ(receiver.MessageRate(0x01, 0x07), 0);
  // The wait for a fix starts again at power-up: 5000 + 2000 = 7000 ms, so 6500 ms is still too
  // early.
  EXPECT_FALSE(receiver.HasFix(6500));
  EXPECT_TRUE(receiver.AdvanceTo(20000).empty());
}

TEST(ReceiverModel, NavPollAnswersWithTheLatestSolution) {
  ReceiverModel receiver;
  // An empty payload makes this a poll. It is answered once, without an acknowledgement and
  // without a rate being set; at 3.5 s the newest solution is that of second 3.
  const auto out = receiver.HandleMessage(0x01, 0x07, {}, 3500);
  const auto frames = Deframe(Concatenate(out));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload[10], 3) << "the 09:05:03 solution";
}

}  // namespace
}  // namespace qtx::sim

namespace qtx::sim {
namespace {

// An epoch's messages leave the latency (within the jitter) after it and still describe it.
struct EmissionCase {
  std::string name;
  double latencyMs;
  double jitterMs;
  // Both bounds are inclusive and count whole milliseconds; when there is no jitter they are
  // equal.
  int64_t earliestMs;  // after the epoch
  int64_t latestMs;
};

class OutputLatencyTest : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(OutputLatencyTest, TheMessagesOfEachEpochLeaveLatencyAfterItAndDescribeTheEpoch) {
  const EmissionCase& c = GetParam();
  ReceiverConfig config;
  config.outputLatencyMs = c.latencyMs;
  config.outputJitterMs = c.jitterMs;
  config.fixAfterMs = 0;  // a fixed receiver's time error is nanoseconds
  ReceiverModel receiver(config);
  for (uint8_t id : {0x07, 0x22}) SetRate(receiver, id, 1, 0);
  std::set<int64_t> delays;
  for (int64_t epoch = 1000; epoch <= 30'000; epoch += 1000) {
    // Stops one millisecond short of the earliest time. Since the previous round ended after its
    // own burst, an output here would be early, not left over.
    EXPECT_TRUE(receiver.AdvanceTo(epoch + c.earliestMs - 1).empty()) << "before its time, " << epoch;
    // Read before the next AdvanceTo, which puts out this burst and moves the schedule on to the
    // following epoch.
    const int64_t due = receiver.NextOutputMs();
    const auto out = receiver.AdvanceTo(epoch + c.latestMs);
    ASSERT_EQ(out.size(), 2u) << epoch;
    EXPECT_EQ(out[0].atMs, due);
    EXPECT_EQ(out[1].atMs, out[0].atMs) << "one burst per epoch";
    delays.insert(out[0].atMs - epoch);
    const auto pvt = FramesOf(Deframe(out[0].bytes), 0x01, 0x07);
    ASSERT_EQ(pvt.size(), 1u);
    const int64_t unix = config.utcAtSimZeroMs + epoch;
    // The time in the message must be the epoch's and not the sending time: with 40 ms latency the
    // burst of epoch 1000 leaves at 1040 and still carries the time of 1000.
    EXPECT_EQ(static_cast<uint32_t>(testing::I32At(pvt[0].payload, 0)), GpsTimeOfWeekMs(unix)) << "iTOW of the epoch";
    EXPECT_EQ(pvt[0].payload[10], UtcFromUnixMs(unix).second);
    EXPECT_LT(std::abs(testing::I32At(pvt[0].payload, 16)), 1000) << "nano of the whole second";
  }
  // The set is sorted, so its first and last entries are the shortest and longest delay seen over
  // the 30 epochs.
  EXPECT_GE(*delays.begin(), c.earliestMs);
  EXPECT_LE(*delays.rbegin(), c.latestMs);
  if (c.jitterMs >= 1) {
    EXPECT_GE(delays.size(), 3u) << "the jitter varies from epoch to epoch";
  } else {
    EXPECT_EQ(delays.size(), 1u);
  }
}

// 12.6 ms rounds to 13. A latency of 1 with jitter 3 could reach from -2 to 4, but is held at 0 so
// that nothing leaves before its epoch.
INSTANTIATE_TEST_SUITE_P(
    Latencies, OutputLatencyTest,
    ::testing::Values(EmissionCase{"None", 0, 0, 0, 0}, EmissionCase{"Forty", 40, 0, 40, 40},
                      EmissionCase{"FractionalRounds", 12.6, 0, 13, 13},
                      EmissionCase{"FortyWithinTwo", 40, 2, 38, 42},
                      EmissionCase{"JitterNeverBeforeTheEpoch", 1, 3, 0, 4}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiverModel, OnTheRateGridTenthSolutionsFallOnTheWholeSecondsWheneverTheRateWasSet) {
  ReceiverConfig config;
  config.utcAtSimZeroMs = UnixMsFromUtc({2024, 3, 7, 9, 5, 0, 0});
  config.solutionPeriodMs = 100;
  config.outputOnRateGrid = true;
  ReceiverModel receiver(config);
  // Set off the grid on purpose. The next 100 ms solution is at 1400, but rate 10 on the grid
  // waits for a multiple of 1000, which is 2000.
  SetRate(receiver, 0x07, 10, 1'370);
  EXPECT_EQ(receiver.NextOutputMs(), 2'000);
  std::vector<int64_t> epochs;
  for (const TimedFrame& frame : receiver.AdvanceTo(5'500)) epochs.push_back(frame.atMs);
  EXPECT_EQ(epochs, (std::vector<int64_t>{2'000, 3'000, 4'000, 5'000}));

  ReceiverConfig counted = config;
  // Only this setting differs from the first receiver, so the change from 2000 to 1400 is due to
  // it alone.
  counted.outputOnRateGrid = false;
  ReceiverModel fromTheCommand(counted);
  SetRate(fromTheCommand, 0x07, 10, 1'370);
  EXPECT_EQ(fromTheCommand.NextOutputMs(), 1'400) << "without the grid: the next solution";
}

}  // namespace
}  // namespace qtx::sim

namespace qtx::sim {
namespace {

struct GenerationCase {
  std::string name;
  int protocolVersion;
  uint8_t messageId;
  Bytes answer;
};

// Both answers name 06 01 as the message they answer; they differ in the message ID, 01 or 00, and
// so in the checksum.
const Bytes kAckAck{0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x01, 0x0F, 0x38};
const Bytes kAckNak{0xB5, 0x62, 0x05, 0x00, 0x02, 0x00, 0x06, 0x01, 0x0E, 0x33};

class ReceiverGenerationTest : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(ReceiverGenerationTest, CfgMsgForANavMessageIsAnsweredAsItsFirmwareWould) {
  const GenerationCase& c = GetParam();
  ReceiverConfig config;
  config.protocolVersion = c.protocolVersion;
  ReceiverModel receiver(config);
  const auto out = SetRate(receiver, c.messageId, 1, 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, c.answer);
  // A refused command must also leave the rate at zero, so an answer that does not match the
  // stored state is caught.
  EXPECT_EQ(receiver.MessageRate(0x01, c.messageId), c.answer == kAckAck ? 1 : 0);
}

// ID 61 is tried with both versions because its support depends on them. ID 20 is accepted with 15
// too, so the refusal of 61 there is not a general one.
INSTANTIATE_TEST_SUITE_P(
    Generations, ReceiverGenerationTest,
    ::testing::Values(GenerationCase{"EndOfEpochFromVersion18", 18, 0x61, kAckAck},
                      GenerationCase{"NoEndOfEpochBefore", 15, 0x61, kAckNak},
                      GenerationCase{"TimeGpsOnEither", 15, 0x20, kAckAck},
                      GenerationCase{"UnknownNavMessage", 18, 0x7F, kAckNak}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiverModel, EachEpochEndsWithNavEoeAfterNavTimeGpsGivesItsWeek) {
  ReceiverConfig config;
  config.utcAtSimZeroMs = UnixMsFromUtc({2024, 3, 7, 9, 5, 0, 0});
  config.fixAfterMs = 0;
  ReceiverModel receiver(config);
  // Given out of order, so that the sorted output is the model's doing. 61 is the highest ID here,
  // and ascending order therefore puts it at the end.
  for (uint8_t id : {0x61, 0x35, 0x20, 0x07}) SetRate(receiver, id, 1, 0);
  const auto frames = Deframe(Concatenate(receiver.AdvanceTo(1000)));
  std::vector<uint8_t> ids;
  for (const auto& f : frames) ids.push_back(f.messageId);
  EXPECT_EQ(ids, (std::vector<uint8_t>{0x07, 0x20, 0x35, 0x61}));
  // 2024-03-07 09:05:01 UTC: GPS week 2304, time of week 378,319,000 ms, 18 leap seconds, all
  // three valid with a fix.
  const Bytes& timeGps = frames[1].payload;
  ASSERT_EQ(timeGps.size(), 16u);
  // Little-endian 0x168CB098 = 378,319,000. The week further on reads the same way: 00 09 = 0x0900
  // = 2304.
  EXPECT_EQ(Bytes(timeGps.begin(), timeGps.begin() + 4), (Bytes{0x98, 0xB0, 0x8C, 0x16}));
  EXPECT_LE(std::abs(testing::I32At(timeGps, 4)), 25) << "fTOW: the receiver's time error";
  EXPECT_EQ(Bytes(timeGps.begin() + 8, timeGps.begin() + 12), (Bytes{0x00, 0x09, 18, 0x07}));
  EXPECT_EQ(frames[3].payload, (Bytes{0x98, 0xB0, 0x8C, 0x16})) << "NAV-EOE: the epoch's iTOW";
}

}  // namespace
}  // namespace qtx::sim
