// Percent-encoding keeps exactly the unreserved bytes and writes the rest as upper-case escapes.
#include "diag/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace qtx {
namespace {

// A row pairs raw bytes with their encoded form; std::string lets the NulByte row carry a zero
// byte in the middle.
struct EncodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class PercentEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncodeTest, EncodesValue) {
  EXPECT_EQ(PercentEncode(GetParam().input), GetParam().expected);
}

// Input is encoded byte by byte, not by character, so a two-byte UTF-8 character becomes two
// escapes. An existing percent sign is encoded too: 100% becomes 100%25.
INSTANTIATE_TEST_SUITE_P(
    Values, PercentEncodeTest,
    ::testing::Values(
        EncodeCase{"Empty", "", ""},
        EncodeCase{"UnreservedKept", "AZaz09-._~", "AZaz09-._~"},
        EncodeCase{"Space", "a b", "a%20b"},
        EncodeCase{"QuerySeparators", "&=?#", "%26%3D%3F%23"},
        EncodeCase{"PercentItself", "100%", "100%25"},
        EncodeCase{"CommaUpperCaseHex", "51,48", "51%2C48"},
        EncodeCase{"SubDelimiters", "!$'()*+,;", "%21%24%27%28%29%2A%2B%2C%3B"},
        EncodeCase{"GenDelimiters", ":/[]@", "%3A%2F%5B%5D%40"},
        EncodeCase{"OtherAscii", "\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        EncodeCase{"TwoByteUtf8", "\xC3\xA9", "%C3%A9"},
        EncodeCase{"ThreeByteUtf8", "\xE2\x82\xAC", "%E2%82%AC"},
        EncodeCase{"NulByte", std::string("a\0b", 3), "a%00b"},
        EncodeCase{"ControlAndHighBytes", "\x01\x7F\x80\xFF", "%01%7F%80%FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the 256 byte values, so bytes that no row above names are covered as well.
TEST(PercentEncode, EveryByteOutsideUnreservedBecomesThreeCharacters) {
  for (int b = 0; b < 256; ++b) {
    const std::string input(1, static_cast<char>(b));
    const std::string out = PercentEncode(input);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      EXPECT_EQ(out, input) << b;
    } else {
      // An ASSERT, because the checks below index into the output and take a substring from
      // position 1.
      ASSERT_EQ(out.size(), 3u) << b;
      EXPECT_EQ(out[0], '%');
      // Decoding must give the byte back: 44, the comma, is written %2C, and 2C in hexadecimal is
      // 44.
      EXPECT_EQ(std::stoi(out.substr(1), nullptr, 16), b);
      // Needed because stoi accepts hexadecimal digits in either case and would not notice
      // lower-case ones.
      EXPECT_EQ(out.find_first_of("abcdef"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace qtx
