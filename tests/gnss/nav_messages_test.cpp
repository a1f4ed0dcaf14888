// Field offsets, byte order and short-payload refusal of the NAV message decoders.
#include "gnss/nav_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// First 40 bytes of a NAV-PVT: 2024-03-07 09:05:02, valid 0x37, nano 123456789,
// lon -14670, lat 514778161, hMSL 45678.
Bytes NavPvtPayload() {
  // The values differ from field to field so that a wrong offset shows. Height is 46120 and hMSL
  // 45678, for example, so reading offset 32 instead of 36 fails the test.
  Bytes p = {
      0x10, 0x27, 0x00, 0x00,  // iTOW
      0xE8, 0x07,              // year 2024
      0x03, 0x07, 0x09, 0x05, 0x02,  // month, day, hour, min, sec
      0x37,                    // valid
      0x32, 0x00, 0x00, 0x00,  // tAcc
      0x15, 0xCD, 0x5B, 0x07,  // nano 123456789
      0x03, 0x01, 0x00, 0x0C,  // fixType, flags, flags2, numSV
      0xB2, 0xC6, 0xFF, 0xFF,  // lon -14670
      0x31, 0xE4, 0xAE, 0x1E,  // lat 514778161
      0x28, 0xB4, 0x00, 0x00,  // height 46120
      0x6E, 0xB2, 0x00, 0x00,  // hMSL 45678
  };
  p.resize(92, 0x00);
  return p;
}

TEST(NavPvt, DecodesEveryFieldAtItsOffset) {
  const auto pvt = DecodeNavPvt(NavPvtPayload());
  ASSERT_TRUE(pvt.has_value());
  EXPECT_EQ(pvt->year, 2024);
  EXPECT_EQ(pvt->month, 3);
  EXPECT_EQ(pvt->day, 7);
  EXPECT_EQ(pvt->hour, 9);
  EXPECT_EQ(pvt->min, 5);
  EXPECT_EQ(pvt->sec, 2);
  EXPECT_EQ(pvt->valid, 0x37);
  EXPECT_EQ(pvt->nano, 123456789);
  EXPECT_EQ(pvt->lon, -14670);
  EXPECT_EQ(pvt->lat, 514778161);
  EXPECT_EQ(pvt->hMSL, 45678);
}

// hMSL occupies offsets 36 to 39, so 40 bytes hold every decoded field and 39 cut its last byte.
TEST(NavPvt, FortyBytesAreEnoughAndFewerAreIgnored) {
  Bytes p = NavPvtPayload();
  p.resize(40);
  EXPECT_TRUE(DecodeNavPvt(p).has_value());
  p.resize(39);
  EXPECT_FALSE(DecodeNavPvt(p).has_value());
  EXPECT_FALSE(DecodeNavPvt({}).has_value());
}

// Bits 0 to 2 must all be set and the higher ones make no difference: 0x37 & 0x07 is 7 and passes,
// 0x03 lacks bit 2, and 0xF8 has none of the three. The epoch assembler is less strict and accepts
// 0x03.
TEST(NavPvt, DateTimeValidNeedsAllThreeBits) {
  struct Case {
    const char* name;
    uint8_t valid;
    bool expected;
  };
  const Case cases[] = {
      {"AllThreeAndMore", 0x37, true}, {"ExactlyThree", 0x07, true},
      {"NotFullyResolved", 0x03, false}, {"NoDate", 0x06, false},
      {"NoTime", 0x05, false},         {"OnlyHigherBits", 0xF8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateTimeValid(c.valid), c.expected);
  }
}

TEST(NavClock, DecodesNegativeDrift) {
  const Bytes p = {0x78, 0x56, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x2E, 0xFB,
                   0xFF, 0xFF, 0x19, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00};
  // Comparing the optional with a number also fails when it is empty. The drift ends at offset 11,
  // so 12 bytes are enough and 11 are not.
  EXPECT_EQ(DecodeNavClockDrift(p), -1234);
  EXPECT_EQ(DecodeNavClockDrift(Bytes(p.begin(), p.begin() + 12)), -1234);
  EXPECT_FALSE(DecodeNavClockDrift(Bytes(p.begin(), p.begin() + 11)).has_value());
}

// The reads overlap and start at odd offsets too. Offset 3 gives 0xFFFFFFFE, -2 when signed;
// offset 4 gives a value with the top bit set, which has to stay unsigned, and ends on the last
// byte of the payload.
TEST(LittleEndian, ReadsLowByteFirst) {
  const Bytes p = {0x00, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x80};
  EXPECT_EQ(ReadU16Le(p, 1), 0x1234);
  EXPECT_EQ(ReadI32Le(p, 3), -2);
  EXPECT_EQ(ReadU32Le(p, 4), 0x80FFFFFFu);
  EXPECT_EQ(ReadI8(p, 7), -128);
}

// Header then blocks of 12: cno at +2, elev at +3, flags at +8.
Bytes NavSatPayload(uint8_t num_svs, const std::vector<Bytes>& blocks) {
  // num_svs is written as given and not derived from the blocks, so a test can announce more
  // satellites than the payload holds.
  Bytes p = {0x10, 0x27, 0x00, 0x00, 0x01, num_svs, 0x00, 0x00};
  for (const Bytes& b : blocks) p.insert(p.end(), b.begin(), b.end());
  return p;
}

TEST(NavSat, ReadsBlocksAtTheirOffsets) {
  const Bytes p = NavSatPayload(
      2, {{0x00, 0x05, 0x28, 0x2D, 0x10, 0x01, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},
          {0x06, 0x0A, 0x23, 0x80, 0x10, 0x01, 0x00, 0x00, 0x17, 0x12, 0x00, 0x00}});
  ASSERT_TRUE(DecodeNavSatHeader(p).has_value());
  EXPECT_EQ(DecodeNavSatHeader(p)->numSvs, 2);

  const auto first = DecodeNavSatBlock(p, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->cno, 40);
  EXPECT_EQ(first->elev, 45);
  EXPECT_TRUE(first->svUsed());

  // Block 1 starts at 8 + 12 = 20. Its elevation byte 0x80 must be read as signed, -128 and not
  // 128.
  const auto second = DecodeNavSatBlock(p, 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->cno, 35);
  EXPECT_EQ(second->elev, -128);
  EXPECT_FALSE(second->svUsed());  // 0x17: bit 3 clear

  // Block 2 would need bytes 32 to 43, and the payload ends after 32 bytes.
  EXPECT_FALSE(DecodeNavSatBlock(p, 2).has_value());
}

// The bound is the payload's real length, not the announced count: the header says 200 while the
// 20 bytes hold one block.
TEST(NavSat, RefusesWhatThePayloadDoesNotHold) {
  const Bytes block = {0x00, 0x05, 0x28, 0x2D, 0x10, 0x01, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
  Bytes p = NavSatPayload(200, {block});
  EXPECT_EQ(DecodeNavSatHeader(p)->numSvs, 200);
  EXPECT_TRUE(DecodeNavSatBlock(p, 0).has_value());
  EXPECT_FALSE(DecodeNavSatBlock(p, 1).has_value());
  EXPECT_FALSE(DecodeNavSatBlock(p, 199).has_value());
  // With this index 8 + 12 * index + 12 wraps around to 8, which would look as if it fitted into
  // 20 bytes. The bound has to hold without trusting that sum.
  EXPECT_FALSE(DecodeNavSatBlock(p, SIZE_MAX / 4).has_value());

  p.pop_back();  // the block lacks its last byte
  EXPECT_FALSE(DecodeNavSatBlock(p, 0).has_value());

  EXPECT_FALSE(DecodeNavSatHeader(Bytes(7, 0x01)).has_value());
  // Shorter than the header itself: subtracting 8 from an unsigned length of 7 would wrap to a
  // huge number of available bytes.
  EXPECT_FALSE(DecodeNavSatBlock(Bytes(7, 0x01), 0).has_value());
  EXPECT_FALSE(DecodeNavSatBlock({}, 0).has_value());
}

}  // namespace
}  // namespace qtx
