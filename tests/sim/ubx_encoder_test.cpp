// The receiver's UBX frames against hand-computed bytes.
#include "ubx_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qtx::sim::ubx {
namespace {

using Bytes = std::vector<uint8_t>;

struct FrameCase {
  std::string name;
  uint8_t messageClass;
  uint8_t messageId;
  Bytes payload;
  Bytes frame;
};

class EncodeFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(EncodeFrameTest, MatchesHandComputedFrame) {
  const FrameCase& c = GetParam();
  EXPECT_EQ(EncodeFrame(c.messageClass, c.messageId, c.payload), c.frame);
}

// CFG-MSG, NAV-PVT on port 0 at rate 1: A = 06+01+08+01+07+01 = 0x18; B sums A after every byte:
// 06 07 0F 0F 10 17 18 then five times 18 more: 6+7+15+15+16+23+24+5*24 = 226 = 0xE2.
INSTANTIATE_TEST_SUITE_P(
    HandComputed, EncodeFrameTest,
    ::testing::Values(
        FrameCase{"CfgMsgNavPvtRate1", 0x06, 0x01, {0x01, 0x07, 0x01, 0, 0, 0, 0, 0},
                  {0xB5, 0x62, 0x06, 0x01, 0x08, 0x00, 0x01, 0x07, 0x01, 0, 0, 0, 0, 0, 0x18, 0xE2}},
        FrameCase{"AckAckForCfgMsg", 0x05, 0x01, {0x06, 0x01},
                  {0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x01, 0x0F, 0x38}},
        FrameCase{"AckNakForCfgMsg", 0x05, 0x00, {0x06, 0x01},
                  {0xB5, 0x62, 0x05, 0x00, 0x02, 0x00, 0x06, 0x01, 0x0E, 0x33}},
        FrameCase{"EmptyNavPvtPoll", 0x01, 0x07, {}, {0xB5, 0x62, 0x01, 0x07, 0x00, 0x00, 0x08, 0x19}},
        // A after each byte: FF FE FF FF FE; B = FF+FE+FF+FF+FE = 0x4F9 -> 0xF9.
        FrameCase{"FfBytesWrapModulo256", 0xFF, 0xFF, {0xFF},
                  {0xB5, 0x62, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFE, 0xF9}}),
    [](const auto& info) { return info.param.name; });

TEST(EncodeFrame, LengthIsLittleEndianAndChecksumCoversEveryPayloadByte) {
  const Bytes payload(300, 0x01);
  const Bytes frame = EncodeFrame(0x01, 0x35, payload);
  ASSERT_EQ(frame.size(), 308u);
  EXPECT_EQ(frame[4], 0x2C);  // 300 = 0x012C
  EXPECT_EQ(frame[5], 0x01);
  // A = 01+35+2C+01 + 300 = 0x63 + 0x12C = 0x18F -> 0x8F.
  EXPECT_EQ(frame[306], 0x8F);
}

TEST(EncodeFrame, OversizedPayloadIsCutToWhatTheLengthCanSay) {
  const Bytes payload(0x10005, 0xAA);
  const Bytes frame = EncodeFrame(0x01, 0x35, payload);
  EXPECT_EQ(frame.size(), 0xFFFFu + 8);
  EXPECT_EQ(frame[4], 0xFF);
  EXPECT_EQ(frame[5], 0xFF);
}

}  // namespace
}  // namespace qtx::sim::ubx
