// Framing of the command feature reports: code bytes, zero fill, and lengths too short to carry.
#include "config/feature_report.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qtx {
namespace {

using Report = std::optional<std::vector<uint8_t>>;

// The prefix is taken by value and resized in place. A prefix longer than the length would be cut
// without notice, so the length given must be at least the prefix size, as it is in the cases
// below.
std::vector<uint8_t> ZeroPadded(std::vector<uint8_t> prefix, std::size_t length) {
  prefix.resize(length, 0);
  return prefix;
}

// The command is stored as a callable, so it is built inside the test body and not while the table
// is being set up. It also lets one table mix the three build functions, whose arguments differ.
struct BuiltCase {
  std::string name;
  std::function<Report()> build;
  std::vector<uint8_t> expected;
};

void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

class BuiltCommandTest : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltCommandTest, BytesFromByteZero) {
  const Report report = GetParam().build();
  // The assertion ends the test when nothing was built; the next line would otherwise dereference
  // an empty optional.
  ASSERT_TRUE(report.has_value());
  // Comparing whole vectors checks the length and the zero fill as well as the command bytes.
  EXPECT_EQ(*report, GetParam().expected);
}

// In each expected report byte 0 is zero, byte 1 is the command code and the payload starts at
// byte 2. The lengths of 2, 3 and 10 bytes are the shortest that still hold their command, so they
// pin the lower limit from the accepted side.
INSTANTIATE_TEST_SUITE_P(
    Commands, BuiltCommandTest,
    ::testing::Values(
        BuiltCase{"Out1TenMegahertz",
                  [] { return BuildFrequencyCommand(64, CommandCode::Out1Frequency, {0, 10000000}); },
                  ZeroPadded({0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}, 64)},
        BuiltCase{"Out2TenMegahertzAndAHalf",
                  [] {
                    // The pair is written fraction first, each word little-endian: 0x80000000
                    // becomes 00 00 00 80 and 10000000, which is 0x00989680, becomes 80 96 98 00.
                    return BuildFrequencyCommand(64, CommandCode::Out2Frequency,
                                                 {0x80000000u, 10000000});
                  },
                  ZeroPadded({0x00, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}, 64)},
        BuiltCase{"FrequencyAtExactlyTenBytes",
                  [] { return BuildFrequencyCommand(10, CommandCode::Out1Frequency, {0, 10000000}); },
                  {0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}},
        BuiltCase{"FllOn", [] { return BuildOneByteCommand(64, CommandCode::FllMode, 1); },
                  ZeroPadded({0x00, 0x0B, 0x01}, 64)},
        BuiltCase{"FllOff", [] { return BuildOneByteCommand(64, CommandCode::FllMode, 0); },
                  ZeroPadded({0x00, 0x0B, 0x00}, 64)},
        BuiltCase{"OneByteAtExactlyThreeBytes",
                  [] { return BuildOneByteCommand(3, CommandCode::FllMode, 1); }, {0x00, 0x0B, 0x01}},
        BuiltCase{"OutputsOn", [] { return BuildOneByteCommand(8, CommandCode::OutputsEnabled, 3); },
                  ZeroPadded({0x00, 0x01, 0x03}, 8)},
        BuiltCase{"GnssMask",
                  [] { return BuildOneByteCommand(8, CommandCode::GnssSelection, 0x4D); },
                  ZeroPadded({0x00, 0x03, 0x4D}, 8)},
        BuiltCase{"DynamicModelAirborne",
                  [] { return BuildOneByteCommand(8, CommandCode::DynamicModel, 8); },
                  ZeroPadded({0x00, 0x04, 0x08}, 8)},
        BuiltCase{"Pps", [] { return BuildOneByteCommand(8, CommandCode::PpsMode, 1); },
                  ZeroPadded({0x00, 0x0C, 0x01}, 8)},
        BuiltCase{"Out1LowPower", [] { return BuildOneByteCommand(8, CommandCode::Out1LowPower, 1); },
                  ZeroPadded({0x00, 0x0D, 0x01}, 8)},
        BuiltCase{"Out2LowPower", [] { return BuildOneByteCommand(8, CommandCode::Out2LowPower, 1); },
                  ZeroPadded({0x00, 0x0E, 0x01}, 8)},
        BuiltCase{"Nmea", [] { return BuildOneByteCommand(8, CommandCode::NmeaMode, 1); },
                  ZeroPadded({0x00, 0x0F, 0x01}, 8)},
        BuiltCase{"IdentifyAtTwoBytes",
                  [] { return BuildCommand(2, CommandCode::Identify, {}); }, {0x00, 0x02}},
        BuiltCase{"IdentifyZeroFilled",
                  [] { return BuildCommand(64, CommandCode::Identify, {}); },
                  ZeroPadded({0x00, 0x02}, 64)}),
    [](const auto& info) { return info.param.name; });

// There are no expected bytes here, because a refused command gives an empty optional and no
// partial report.
struct RefusedCase {
  std::string name;
  std::function<Report()> build;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedCommandTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandTest, NotBuilt) { EXPECT_FALSE(GetParam().build().has_value()); }

// Twelve bytes are exactly the payload of a receiver message, 14 bytes less the two in front, so
// in the thirteen-byte case only the report length is at fault. At namespace scope the lambdas can
// use the array without capturing it.
constexpr std::array<uint8_t, 12> kTwelveBytes{};

// Four cases are one byte short of what their command needs: 2 for 3, 9 for 10, 13 for 14 and 1
// for 2. The last three have ample room at 64 bytes, so they are refused for another reason: a
// payload of the wrong size for the code, a frequency under a code that takes one byte, or a code
// that names no command.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommandTest,
    ::testing::Values(
        RefusedCase{"OneByteInTwoBytes",
                    [] { return BuildOneByteCommand(2, CommandCode::FllMode, 1); }},
        RefusedCase{"FrequencyInNineBytes",
                    [] { return BuildFrequencyCommand(9, CommandCode::Out1Frequency, {0, 10000000}); }},
        RefusedCase{"ReceiverMessageInThirteenBytes",
                    [] { return BuildCommand(13, CommandCode::ReceiverMessage, kTwelveBytes); }},
        RefusedCase{"IdentifyInOneByte", [] { return BuildCommand(1, CommandCode::Identify, {}); }},
        RefusedCase{"ZeroLength", [] { return BuildOneByteCommand(0, CommandCode::NmeaMode, 1); }},
        RefusedCase{"PayloadLongerThanTheCodes",
                    [] { return BuildCommand(64, CommandCode::FllMode, kTwelveBytes); }},
        RefusedCase{"FrequencyWithASwitchCode",
                    [] { return BuildFrequencyCommand(64, CommandCode::FllMode, {0, 10000000}); }},
        RefusedCase{"UnusedCodeFive",
                    [] { return BuildOneByteCommand(64, static_cast<CommandCode>(5), 1); }}),
    [](const auto& info) { return info.param.name; });

// The counts include the two bytes in front of the payload: 3 is 2 + 1, 10 is 2 + 8 for a
// frequency pair, and 14 is 2 + 12. A code without a command gives an empty result and not zero,
// so callers must check before using the number.
TEST(CommandReportBytesTest, BytesEachCommandFills) {
  EXPECT_EQ(CommandReportBytes(CommandCode::FllMode), 3u);
  EXPECT_EQ(CommandReportBytes(CommandCode::Identify), 2u);
  EXPECT_EQ(CommandReportBytes(CommandCode::Out2Frequency), 10u);
  EXPECT_EQ(CommandReportBytes(CommandCode::ReceiverMessage), 14u);
  EXPECT_FALSE(CommandReportBytes(static_cast<CommandCode>(9)).has_value());
}

}  // namespace
}  // namespace qtx
