// The CFG-MSG receiver message command, byte for byte.
#include "gnss/message_rate_command.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qtx {
namespace {

std::vector<uint8_t> ZeroPadded(std::vector<uint8_t> prefix, std::size_t length) {
  prefix.resize(length, 0);
  return prefix;
}

struct RateCase {
  std::string name;
  uint16_t featureReportLength;
  uint8_t messageClass;
  uint8_t messageId;
  uint8_t rate;
  std::vector<uint8_t> expected;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class MessageRateCommandTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(MessageRateCommandTest, Bytes) {
  const RateCase& c = GetParam();
  const auto report = BuildMessageRateCommand(c.featureReportLength, c.messageClass, c.messageId, c.rate);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MessageRateCommandTest,
    ::testing::Values(
        RateCase{"NavSatEveryTenth", 64, 0x01, 0x35, 10,
                 ZeroPadded({0x00, 0x08, 0x06, 0x01, 0x08, 0x00, 0x01, 0x35, 0x0A, 0x00, 0x00, 0x00,
                             0x00, 0x00},
                            64)},
        RateCase{"NavPvtEverySolution", 64, 0x01, 0x07, 1,
                 ZeroPadded({0x00, 0x08, 0x06, 0x01, 0x08, 0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00,
                             0x00, 0x00},
                            64)},
        RateCase{"NavClockOff", 64, 0x01, 0x22, 0,
                 ZeroPadded({0x00, 0x08, 0x06, 0x01, 0x08, 0x00, 0x01, 0x22, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00},
                            64)},
        RateCase{"ExactlyFourteenBytes", 14, 0x01, 0x35, 10,
                 {0x00, 0x08, 0x06, 0x01, 0x08, 0x00, 0x01, 0x35, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return info.param.name; });

TEST(MessageRateCommandLengthTest, NotBuiltBelowFourteenBytes) {
  EXPECT_FALSE(BuildMessageRateCommand(13, 0x01, 0x35, 10).has_value());
  EXPECT_FALSE(BuildMessageRateCommand(2, 0x01, 0x35, 10).has_value());
  EXPECT_FALSE(BuildMessageRateCommand(0, 0x01, 0x35, 10).has_value());
}

}  // namespace
}  // namespace qtx
