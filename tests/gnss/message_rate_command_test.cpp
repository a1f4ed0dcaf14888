// The CFG-MSG receiver message command, byte for byte.
#include "gnss/message_rate_command.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ubx_oracles.h"

namespace qtx {
namespace {

// featureReportLength is the full size of the report to build, not the number of bytes the command
// itself uses.
struct RateCase {
  std::string name;
  uint16_t featureReportLength;
  uint8_t messageClass;
  uint8_t messageId;
  uint8_t rate;
};

// Lets a failing case be printed by its name and not as raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class MessageRateCommandTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(MessageRateCommandTest, Bytes) {
  const RateCase& c = GetParam();
  const auto report = BuildMessageRateCommand(c.featureReportLength, c.messageClass, c.messageId, c.rate);
  ASSERT_TRUE(report.has_value());
  // The expected bytes come from a separate builder in the test support, which takes the length
  // last and not first.
  EXPECT_EQ(*report, testing::RateCommand(c.messageClass, c.messageId, c.rate,
                                          c.featureReportLength));
}

// Rate 0 switches a message off and must still give a command. Length 14 is the shortest report
// that is built.
INSTANTIATE_TEST_SUITE_P(
    Rates, MessageRateCommandTest,
    ::testing::Values(
        RateCase{"NavSatEveryTenth", 64, 0x01, 0x35, 10},
        RateCase{"NavPvtEverySolution", 64, 0x01, 0x07, 1},
        RateCase{"NavClockOff", 64, 0x01, 0x22, 0},
        RateCase{"ExactlyFourteenBytes", 14, 0x01, 0x35, 10}),
    [](const auto& info) { return info.param.name; });

// 13 is one byte below the limit, while 2 and 0 are far too short; each gives an empty optional
// and no shortened command.
TEST(MessageRateCommandLengthTest, NotBuiltBelowFourteenBytes) {
  EXPECT_FALSE(BuildMessageRateCommand(13, 0x01, 0x35, 10).has_value());
  EXPECT_FALSE(BuildMessageRateCommand(2, 0x01, 0x35, 10).has_value());
  EXPECT_FALSE(BuildMessageRateCommand(0, 0x01, 0x35, 10).has_value());
}

TEST(NavigationRateCommandsTest, SatClockPvtInThisOrderAtTheGivenRate) {
  // The two functions take their arguments in opposite order: length and rate here, rate and
  // length in the oracle. A report that is too short gives an empty list.
  EXPECT_EQ(BuildNavigationRateCommands(14, 0), testing::NavigationRateCommands(0, 14));
  EXPECT_TRUE(BuildNavigationRateCommands(13, 10).empty());
}

// The minor number is written in hexadecimal as it appears in the version: V1_10 is 0x10, which is
// 16 and not 10.
struct FirmwareRateCase {
  const char* name;
  int16_t major;
  int16_t minor;
  uint8_t rate;
};

class NavigationMessageRateTest : public ::testing::TestWithParam<FirmwareRateCase> {};

TEST_P(NavigationMessageRateTest, AsLoadingSwitchesThemOn) {
  EXPECT_EQ(NavigationMessageRate(GetParam().major, GetParam().minor), GetParam().rate);
}

// The rate changes from 1 to 10 between 1.02 and 1.03. Version 0.02 also gets 10, so the lower
// rate belongs to the early 1.x versions and not to everything before 1.03.
INSTANTIATE_TEST_SUITE_P(
    Firmware, NavigationMessageRateTest,
    ::testing::Values(FirmwareRateCase{"V1_00", 1, 0x00, 1}, FirmwareRateCase{"V1_02", 1, 0x02, 1},
                      FirmwareRateCase{"V1_03", 1, 0x03, 10}, FirmwareRateCase{"V1_08", 1, 0x08, 10},
                      FirmwareRateCase{"V1_10", 1, 0x10, 10}, FirmwareRateCase{"V0_02", 0, 0x02, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageRatePoll, AsksTheReceiverForOneMessagesRates) {
  const auto report = BuildMessageRatePoll(65, 0x01, 0x07);
  ASSERT_TRUE(report.has_value());
  // Class 0x06 and id 0x01 are followed by the length 2, low byte first, and then the class and id
  // asked about. No rate follows, which makes it a question and not a setting. The rest of the
  // report must be zero.
  std::vector<uint8_t> expected = {0x00, 0x08, 0x06, 0x01, 0x02, 0x00, 0x01, 0x07};
  expected.resize(65, 0);
  EXPECT_EQ(*report, expected);
  EXPECT_FALSE(BuildMessageRatePoll(13, 0x01, 0x07).has_value());
}

}  // namespace
}  // namespace qtx
