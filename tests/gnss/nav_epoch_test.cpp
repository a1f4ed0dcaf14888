// Navigation epochs from literal NAV payloads: the order the receiver sends them in, the fields
// taken, the satellites counted, and the CSV line.
#include "gnss/nav_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// 2026-12-20 07:22:10 UTC, 1e-7 degree Greenwich, 45.678 m; iTOW 2026-12-20 is a Sunday.
Bytes Pvt(uint32_t itow, uint8_t valid = 0x37, int32_t nano = 0) {
  // The literal covers offsets 0 to 39, least significant byte first, so lon 0xFFFFC6B2 reads as
  // -14670. The validity flags sit at offset 11 and hMSL ends at offset 39. Tests below patch or
  // cut the payload by these offsets, so a field added or dropped here would shift them all.
  Bytes p = {
      0, 0, 0, 0,              // iTOW, below
      0xEA, 0x07,              // year 2026
      0x0C, 0x14, 0x07, 0x16, 0x0A,  // month 12, day 20, 07:22:10
      valid,
      0x19, 0x00, 0x00, 0x00,  // tAcc
      0, 0, 0, 0,              // nano, below
      0x03, 0x01, 0xE0, 0x09,  // fixType 3D, gnssFixOK, flags2, numSV 9
      0xB2, 0xC6, 0xFF, 0xFF,  // lon -14670
      0x31, 0xE4, 0xAE, 0x1E,  // lat 514778161
      0x22, 0x65, 0x01, 0x00,  // height 91426
      0x6E, 0xB2, 0x00, 0x00,  // hMSL 45678
  };
  // iTOW goes to offset 0 and nano to offset 16. Nano is turned unsigned before the shift so that
  // a negative value yields its two's complement bytes: -1000 is 0xFFFFFC18 and is stored as 18 FC
  // FF FF.
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(itow >> (8 * i));
    p[16 + i] = static_cast<uint8_t>(static_cast<uint32_t>(nano) >> (8 * i));
  }
  // Pads with zeros to 92 bytes, the full length of a NAV-PVT payload.
  p.resize(92, 0);
  return p;
}

// Builds a 20-byte NAV-CLOCK payload whose drift stays at -1234 ns/s whatever the time of week, so
// tests can tell a folded-in clock by the presence of a drift.
Bytes Clock(uint32_t itow) {
  Bytes p = {0, 0, 0, 0, 0x40, 0xE2, 0x01, 0x00,  // clkB 123456
             0x2E, 0xFB, 0xFF, 0xFF,              // clkD -1234
             0x1E, 0, 0, 0, 0xF4, 0x01, 0, 0};
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(itow >> (8 * i));
  return p;
}

// Four satellites: GPS 5 used at 40, Galileo 11 used at 35, GLONASS 3 seen but not used,
// BeiDou 20 used but below the horizon.
Bytes Sat(uint32_t itow) {
  // The eight-byte header: iTOW, version 1, then the satellite count 4 at offset 5. The count has
  // to match the number of blocks below.
  Bytes p = {0, 0, 0, 0, 0x01, 0x04, 0, 0};
  // Each block is 12 bytes: system, satellite number, signal strength, elevation, azimuth,
  // residual and flags. Bit 3 of the flags (0x08) means used: 0x1F has it and 0x17 does not.
  // Elevation is a signed byte, so -2 is stored as 254.
  const Bytes blocks[] = {
      {0x00, 0x05, 40, 30, 0x10, 0x00, 0, 0, 0x1F, 0, 0, 0},
      {0x02, 0x0B, 35, 12, 0x20, 0x00, 0, 0, 0x1F, 0, 0, 0},
      {0x06, 0x03, 44, 50, 0x30, 0x00, 0, 0, 0x17, 0, 0, 0},
      {0x03, 0x14, 30, static_cast<uint8_t>(-2), 0x40, 0x00, 0, 0, 0x1F, 0, 0, 0},
  };
  for (const Bytes& block : blocks) p.insert(p.end(), block.begin(), block.end());
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(itow >> (8 * i));
  return p;
}

constexpr uint8_t kNav = 0x01;
constexpr uint8_t kPvtId = 0x07;
constexpr uint8_t kClockId = 0x22;
constexpr uint8_t kSatId = 0x35;

// One receiver message without its class, because Feed passes every message as NAV.
struct Message {
  uint8_t id;
  Bytes payload;
};

// Feeds the messages and collects the epochs handed out, with the index of the message that
// handed each out.
std::vector<std::pair<std::size_t, NavEpoch>> Feed(NavEpochAssembler& assembler,
                                                   const std::vector<Message>& messages) {
  std::vector<std::pair<std::size_t, NavEpoch>> out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // A message hands out one epoch at most, and not necessarily its own: a NAV-PVT can release
    // the epoch that was waiting before it. That is why the index is recorded beside the epoch.
    if (auto epoch = assembler.OnUbxMessage(kNav, messages[i].id, messages[i].payload)) {
      out.emplace_back(i, std::move(*epoch));
    }
  }
  return out;
}

TEST(NavEpochAssembler, ReceiverOrderPvtFirstCompletesWithTheLastMessageOfTheEpoch) {
  NavEpochAssembler assembler;
  // The status byte comes from outside the NAV messages and is set before the first of them; the
  // antenna and signal flags checked at the end rest on it.
  assembler.SetStatusByte(0x05);
  const auto epochs = Feed(assembler, {{kPvtId, Pvt(1000)}, {kClockId, Clock(1000)},
                                       {kSatId, Sat(1000)}});
  ASSERT_EQ(epochs.size(), 1u);
  // Index 2 is the NAV-SAT, so neither NAV-PVT nor NAV-CLOCK released the epoch early.
  EXPECT_EQ(epochs[0].first, 2u);
  const NavEpoch& e = epochs[0].second;
  EXPECT_EQ(e.itow_ms, 1000u);
  EXPECT_TRUE(e.utc_valid);
  EXPECT_EQ(e.utc_unix_ms, 1797751330000);  // 2026-12-20T07:22:10Z
  EXPECT_EQ(e.fix_type, 3);
  EXPECT_TRUE(e.fix_ok);
  EXPECT_DOUBLE_EQ(e.lat_deg, 51.4778161);
  EXPECT_DOUBLE_EQ(e.lon_deg, -0.001467);
  EXPECT_DOUBLE_EQ(e.alt_msl_m, 45.678);
  ASSERT_TRUE(e.drift_ns_per_s.has_value());
  EXPECT_EQ(*e.drift_ns_per_s, -1234.0);
  EXPECT_EQ(e.satellites_used, 9);  // NAV-PVT numSV
  // Counted from the NAV-SAT blocks and kept apart from numSV: GLONASS 3 is not used and BeiDou 20
  // has elevation -2, which leaves two.
  EXPECT_EQ(e.satellites_with_signal, std::optional<uint8_t>(2));
  ASSERT_TRUE(e.cno_avg_dbhz.has_value());
  // The mean of the two counted satellites, (40 + 35) / 2. Taking in GLONASS at 44 or BeiDou at 30
  // would change it.
  EXPECT_DOUBLE_EQ(*e.cno_avg_dbhz, 37.5);
  // Satellites are listed as system, number and signal, in the order of their blocks.
  const std::vector<SatelliteSignal> used = {{0, 5, 40}, {2, 11, 35}};
  EXPECT_EQ(e.satellites, used);
  EXPECT_TRUE(e.antenna_ok);
  EXPECT_TRUE(e.signal_ok);
}

// NAV-SAT and NAV-CLOCK are held until the NAV-PVT of the same iTOW arrives, and that NAV-PVT then
// completes the epoch at once.
TEST(NavEpochAssembler, SatAndClockBeforePvtAreFoldedIntoIt) {
  NavEpochAssembler assembler;
  const auto epochs = Feed(assembler, {{kSatId, Sat(2000)}, {kClockId, Clock(2000)},
                                       {kPvtId, Pvt(2000)}});
  ASSERT_EQ(epochs.size(), 1u);
  EXPECT_EQ(epochs[0].first, 2u);
  EXPECT_EQ(epochs[0].second.satellites_with_signal, std::optional<uint8_t>(2));
  EXPECT_TRUE(epochs[0].second.drift_ns_per_s.has_value());
  // No status byte was set on this assembler, so the antenna is not reported as good.
  EXPECT_FALSE(epochs[0].second.antenna_ok);
}

// The parts held for 1000 must not count towards 2000. If they did, the NAV-PVT at index 2 would
// already complete the epoch, with old satellites and drift.
TEST(NavEpochAssembler, MessagesOfAnEarlierEpochAreNotFoldedIn) {
  NavEpochAssembler assembler;
  const auto epochs = Feed(assembler, {{kSatId, Sat(1000)}, {kClockId, Clock(1000)},
                                       {kPvtId, Pvt(2000)}, {kClockId, Clock(2000)},
                                       {kSatId, Sat(2000)}});
  ASSERT_EQ(epochs.size(), 1u);
  EXPECT_EQ(epochs[0].first, 4u);
  EXPECT_EQ(epochs[0].second.itow_ms, 2000u);
}

// With nothing but NAV-PVT the assembler cannot know that an epoch is complete, so each one waits
// until a NAV-PVT with another iTOW shows that it is over.
TEST(NavEpochAssembler, ReceiverSendingOnlyPvtGetsEveryEpochWithTheNextOne) {
  NavEpochAssembler assembler;
  const auto epochs = Feed(assembler, {{kPvtId, Pvt(1000)}, {kPvtId, Pvt(2000)},
                                       {kPvtId, Pvt(3000)}, {kPvtId, Pvt(4000)}});
  ASSERT_EQ(epochs.size(), 3u);
  for (std::size_t i = 0; i < epochs.size(); ++i) {
    // Epoch i came with message i and left with message i + 1: the epoch of 1000 is handed out by
    // the NAV-PVT of 2000.
    EXPECT_EQ(epochs[i].first, i + 1);
    EXPECT_EQ(epochs[i].second.itow_ms, 1000u * (i + 1));
    EXPECT_FALSE(epochs[i].second.drift_ns_per_s.has_value());
    EXPECT_FALSE(epochs[i].second.cno_avg_dbhz.has_value());
    EXPECT_FALSE(epochs[i].second.satellites_with_signal.has_value());
    EXPECT_EQ(epochs[i].second.satellites_used, 9);  // numSV
  }
  // The fourth epoch has no successor to push it out, so Flush has to deliver it.
  const auto last = assembler.Flush();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->itow_ms, 4000u);
}

TEST(NavEpochAssembler, NoEpochIsLostWhenTheMessageSetShrinksOrGrows) {
  NavEpochAssembler assembler;
  const auto epochs =
      Feed(assembler, {{kPvtId, Pvt(1000)}, {kClockId, Clock(1000)}, {kSatId, Sat(1000)},
                       {kPvtId, Pvt(2000)}, {kPvtId, Pvt(3000)}, {kSatId, Sat(3000)},
                       {kPvtId, Pvt(4000)}, {kClockId, Clock(4000)}, {kSatId, Sat(4000)},
                       {kPvtId, Pvt(5000)}});
  ASSERT_EQ(epochs.size(), 4u);
  // Epoch 1000 completes with its NAV-SAT at index 2. Epoch 2000 is pushed out by the NAV-PVT at
  // 4, and epoch 3000, which lacks a clock, by the one at 6. Epoch 4000 is whole again at 8, while
  // 5000 is still waiting at the end.
  const std::size_t handedOutBy[] = {2, 4, 6, 8};
  for (std::size_t i = 0; i < epochs.size(); ++i) {
    EXPECT_EQ(epochs[i].second.itow_ms, 1000u * (i + 1));
    EXPECT_EQ(epochs[i].first, handedOutBy[i]);
  }
  EXPECT_EQ(epochs[0].second.satellites_with_signal, std::optional<uint8_t>(2));
  EXPECT_FALSE(epochs[1].second.satellites_with_signal.has_value());
  // An epoch released by the next NAV-PVT keeps the parts that did arrive: 3000 has its satellites
  // but no drift.
  EXPECT_EQ(epochs[2].second.satellites_with_signal, std::optional<uint8_t>(2));
  EXPECT_FALSE(epochs[2].second.drift_ns_per_s.has_value());
}

TEST(NavEpochAssembler, NavSatAfterOtherMessagesOfItsEpochIsFoldedIn) {
  NavEpochAssembler assembler;
  // In the first epoch no NAV-SAT comes, so the NAV-PVT at index 2 releases it. In the second,
  // NAV-CLOCK at index 3 must not close the epoch, or the NAV-SAT at index 4 would come too late.
  const auto epochs = Feed(assembler, {{kPvtId, Pvt(1000)}, {kClockId, Clock(1000)},
                                       {kPvtId, Pvt(2000)}, {kClockId, Clock(2000)},
                                       {kSatId, Sat(2000)}, {kPvtId, Pvt(3000)}});
  ASSERT_EQ(epochs.size(), 2u);
  EXPECT_FALSE(epochs[0].second.satellites_with_signal.has_value());
  EXPECT_EQ(epochs[1].first, 4u);  // complete with its NAV-SAT
  EXPECT_EQ(epochs[1].second.satellites_with_signal, std::optional<uint8_t>(2));
}

TEST(NavEpochAssembler, LateMessagesOfAnEpochHandedOutAreDropped) {
  NavEpochAssembler assembler;
  // Once 1000 is handed out, its repeats are dropped whether nothing is waiting (index 3) or 2000
  // is (indexes 5 and 6). The repeated NAV-PVT must neither push out 2000 nor open 1000 a second
  // time.
  const auto epochs = Feed(assembler, {{kPvtId, Pvt(1000)}, {kClockId, Clock(1000)},
                                       {kSatId, Sat(1000)}, {kSatId, Sat(1000)},
                                       {kPvtId, Pvt(2000)}, {kSatId, Sat(1000)},
                                       {kPvtId, Pvt(1000)}, {kClockId, Clock(2000)}});
  ASSERT_EQ(epochs.size(), 1u);
  EXPECT_EQ(epochs[0].second.itow_ms, 1000u);
  const auto waiting = assembler.Flush();
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->itow_ms, 2000u);
  // The epoch of 2000 took its own clock but not the NAV-SAT of 1000 that arrived while it was
  // waiting.
  EXPECT_TRUE(waiting->drift_ns_per_s.has_value());
  EXPECT_FALSE(waiting->satellites_with_signal.has_value());
}

// The last argument of OnUbxMessage is the arrival time in milliseconds, on the same clock as
// DueMs and HandOutDue. It is independent of iTOW, which only supplies the interval.
TEST(NavEpochAssembler, AWaitingEpochIsDueOneIntervalAfterItsPvt) {
  NavEpochAssembler assembler;
  EXPECT_FALSE(assembler.DueMs().has_value());
  assembler.OnUbxMessage(kNav, kSatId, Sat(1000), 10);
  EXPECT_FALSE(assembler.DueMs().has_value());  // nothing to hand out without NAV-PVT
  EXPECT_FALSE(assembler.HandOutDue(100000).has_value());
  assembler.OnUbxMessage(kNav, kPvtId, Pvt(1000), 20);
  EXPECT_EQ(assembler.DueMs(), std::optional<int64_t>(1020));  // 1 s before an interval is seen
  // The due time is inclusive: 1019 is too early and 1020 hands the epoch out.
  EXPECT_FALSE(assembler.HandOutDue(1019).has_value());
  const auto first = assembler.HandOutDue(1020);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->satellites_with_signal, std::optional<uint8_t>(2));
  // An epoch is handed out once; asking again later gives nothing.
  EXPECT_FALSE(assembler.HandOutDue(5000).has_value());
  // The receiver's own interval from then on: 250 ms between two NAV-PVT.
  assembler.OnUbxMessage(kNav, kPvtId, Pvt(1250), 1300);
  // The interval is the iTOW difference, 1250 - 1000 = 250, and not the 1280 ms between the
  // arrivals, so the epoch is due at 1300 + 250.
  EXPECT_EQ(assembler.DueMs(), std::optional<int64_t>(1550));
  ASSERT_TRUE(assembler.HandOutDue(1550).has_value());
  // An epoch taken through HandOutDue is gone for Flush as well.
  EXPECT_FALSE(assembler.Flush().has_value());
  // An hour's gap, or NAV-PVTs a millisecond apart, leave the interval as it was.
  assembler.OnUbxMessage(kNav, kPvtId, Pvt(3601250), 5000);
  EXPECT_EQ(assembler.DueMs(), std::optional<int64_t>(5250));
  assembler.OnUbxMessage(kNav, kPvtId, Pvt(3601251), 5001);
  // The iTOW difference here is 1 ms. Taken as the interval it would make the epoch due at 5002,
  // almost as soon as it arrives.
  EXPECT_EQ(assembler.DueMs(), std::optional<int64_t>(5251));
}

// Takes the payload by value, so the caller's bytes stay whole.
Bytes Prefix(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

struct IgnoredCase {
  const char* name;
  uint8_t cls;
  uint8_t id;
  Bytes payload;
};

TEST(NavEpochAssembler, OtherMessagesAndShortPayloadsAreIgnored) {
  // Each short payload ends inside a field the assembler needs: 39 bytes cut the last byte of
  // hMSL, 11 the last byte of the clock drift and 3 the last byte of iTOW.
  const IgnoredCase cases[] = {
      {"acknowledgement", 0x05, 0x01, {0x06, 0x01}},
      {"NAV-STATUS", 0x01, 0x03, Bytes(16, 0)},
      {"NAV-PVT of 39 bytes", 0x01, 0x07, Prefix(Pvt(1000), 39)},
      {"NAV-CLOCK of 11 bytes", 0x01, 0x22, Bytes(11, 0)},
      {"NAV-SAT of 3 bytes", 0x01, 0x35, Bytes(3, 0)},
  };
  for (const IgnoredCase& c : cases) {
    NavEpochAssembler assembler;
    EXPECT_FALSE(assembler.OnUbxMessage(c.cls, c.id, c.payload).has_value()) << c.name;
    // Nothing may be left waiting either, as a NAV-PVT that was taken would show up here.
    EXPECT_FALSE(assembler.Flush().has_value()) << c.name;
  }
}

struct UtcCase {
  const char* name;
  uint8_t valid;
  int32_t nano;
  bool utcValid;
  int64_t unixMs;
};

TEST(NavEpochAssembler, UtcNeedsValidDateAndTime) {
  // Bit 0 of valid stands for the date and bit 1 for the time; both are needed, while the fully
  // resolved bit 2 is not. Nano is rounded to the nearest millisecond: -500001 goes down to -1 ms,
  // 1500000 up to 2 and 1499999 down to 1.
  const UtcCase cases[] = {
      {"all validity bits", 0x37, 0, true, 1797751330000},
      {"date and time, not fully resolved", 0x03, 0, true, 1797751330000},
      {"time only", 0x02, 0, false, 0},
      {"date only", 0x01, 0, false, 0},
      {"fraction of the second", 0x07, 250000000, true, 1797751330250},
      {"negative fraction under half a millisecond", 0x07, -1000, true, 1797751330000},
      {"a timing receiver's offset", 0x07, -193000, true, 1797751330000},
      {"negative fraction over half a millisecond", 0x07, -500001, true, 1797751329999},
      {"half a millisecond rounds up", 0x07, 1500000, true, 1797751330002},
      {"just under half", 0x07, 1499999, true, 1797751330001},
  };
  for (const UtcCase& c : cases) {
    NavEpochAssembler assembler;
    assembler.OnUbxMessage(kNav, kPvtId, Pvt(1000, c.valid, c.nano));
    const auto epoch = assembler.Flush();
    ASSERT_TRUE(epoch.has_value()) << c.name;
    EXPECT_EQ(epoch->utc_valid, c.utcValid) << c.name;
    // Without a valid UTC the time stays 0.
    EXPECT_EQ(epoch->utc_unix_ms, c.unixMs) << c.name;
  }
}

TEST(NavEpochAssembler, ADateThatDoesNotExistIsNotValid) {
  // The validity bits stay set in this payload, so only a check of the calendar itself can reject
  // the date.
  Bytes p = Pvt(1000);
  p[6] = 2;   // February
  p[7] = 30;  // the 30th
  NavEpochAssembler assembler;
  assembler.OnUbxMessage(kNav, kPvtId, p);
  const auto epoch = assembler.Flush();
  ASSERT_TRUE(epoch.has_value());
  EXPECT_FALSE(epoch->utc_valid);
}

TEST(NavEpochCsv, HeaderNamesEveryColumnWithItsUnit) {
  // The column order has to stay in step with NavEpochCsvRow, whose cells carry no names.
  EXPECT_EQ(NavEpochCsvHeader(),
            "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,lat_deg,lon_deg,"
            "alt_msl_m,drift_ns_per_s");
}

TEST(NavEpochCsv, RowOfACompleteEpoch) {
  NavEpoch epoch;
  epoch.utc_valid = true;
  epoch.utc_unix_ms = 1797751330000;
  epoch.fix_type = 3;
  epoch.satellites_used = 9;
  epoch.satellites_with_signal = 2;
  epoch.cno_avg_dbhz = 37.5;
  epoch.antenna_ok = true;
  epoch.lat_deg = 514778161 / 1e7;
  epoch.lon_deg = -14670 / 1e7;
  epoch.alt_msl_m = 45678 / 1e3;
  epoch.drift_ns_per_s = -1234;
  // signal_ok was left at its default and prints as 0. Numbers are written without padding or
  // trailing zeros, so the drift is -1234 and not -1234.0.
  EXPECT_EQ(NavEpochCsvRow(epoch),
            "2026-12-20T07:22:10.000Z,3,9,2,37.5,1,0,51.4778161,-0.001467,45.678,-1234");
}

TEST(NavEpochCsv, MissingValuesAreEmptyCellsAndSmallNumbersHaveNoExponent) {
  NavEpoch epoch;
  epoch.lat_deg = 1e-7;
  epoch.lon_deg = -0.0;
  epoch.alt_msl_m = -12.5;
  // The row still has all eleven cells. Time, satellite count with signal, average and drift are
  // empty, whereas plain fields print 0. Negative zero loses its sign, and 1e-7 is written out in
  // full.
  EXPECT_EQ(NavEpochCsvRow(epoch), ",0,0,,,0,0,0.0000001,0,-12.5,");
}

TEST(NavEpochCsv, UtcTextCarriesMilliseconds) {
  EXPECT_EQ(Iso8601UtcText(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Iso8601UtcText(951782400123), "2000-02-29T00:00:00.123Z");
  // A time before 1970 needs division that rounds down: -1 ms is second -1 plus 999 ms, not second
  // 0 minus 1.
  EXPECT_EQ(Iso8601UtcText(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace qtx
