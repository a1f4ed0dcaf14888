// UTF-32 device strings written as the UTF-16LE answer of a HID string query.
#include "device/utf16_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;
// No expected encoding in these tests contains this byte, which lets the first test count the
// untouched bytes by value.
constexpr uint8_t kUntouched = 0xAA;

TEST(Utf16StringTest, Encodings) {
  struct Case {
    std::string name;
    std::u32string text;
    std::size_t outSize;
    Bytes expected;  // the whole out buffer afterwards
  };
  // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00, stored low byte first. In 5 bytes, A leaves 3, too few for the 4-byte
  // pair, so the terminator follows A and one byte remains.
  const std::vector<Case> cases = {
      {"ascii with terminator", U"AB", 8, {0x41, 0, 0x42, 0, 0, 0, kUntouched, kUntouched}},
      {"empty string is the terminator", U"", 4, {0, 0, kUntouched, kUntouched}},
      {"bmp above latin", U"\u00E9\u20AC", 6, {0xE9, 0x00, 0xAC, 0x20, 0, 0}},
      {"non-bmp as surrogate pair", U"\U0001F600", 6, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
      {"highest code point", U"\U0010FFFF", 4, {0xFF, 0xDB, 0xFF, 0xDF}},
      {"no room for the terminator", U"AB", 4, {0x41, 0, 0x42, 0}},
      {"odd size leaves the last byte", U"AB", 5, {0x41, 0, 0x42, 0, kUntouched}},
      {"pair never split, terminator after the whole characters", U"A\U0001F600", 5,
       {0x41, 0, 0, 0, kUntouched}},
      {"nothing fits", U"A", 1, {kUntouched}},
  };
  for (const Case& c : cases) {
    Bytes out(c.outSize, kUntouched);
    const std::size_t written = WriteUtf16Le(c.text, out);
    EXPECT_EQ(out, c.expected) << c.name;
    const auto untouched = std::count(out.begin(), out.end(), kUntouched);
    // The returned size includes the terminator when it fits: AB in 8 bytes leaves 2 untouched and
    // returns 6.
    EXPECT_EQ(written, c.outSize - static_cast<std::size_t>(untouched)) << c.name;
  }
}

TEST(Utf16StringTest, InvalidCodePointsBecomeReplacementCharacters) {
  // A lone surrogate and the first value past U+10FFFF. Neither may be written as an escape in a
  // string literal, hence the explicit char32_t values. Each becomes U+FFFD, stored as FD FF.
  const std::u32string text = {char32_t{0xD800}, char32_t{0x110000}};
  Bytes out(6, kUntouched);
  WriteUtf16Le(text, out);
  EXPECT_EQ(out, (Bytes{0xFD, 0xFF, 0xFD, 0xFF, 0, 0}));
}

TEST(Utf16StringTest, QueryLimitOfOneHundredBytes) {
  struct Case {
    std::string name;
    std::size_t characters;
    std::size_t written;
    bool terminated;
  };
  // Each character takes 2 bytes, so 49 of them need 98 and leave 2 for the terminator, while 50
  // use up all 100.
  const std::vector<Case> cases = {
      {"49 characters and the terminator fill the limit", 49, 100, true},
      {"50 characters fill it without terminator", 50, 100, false},
      {"60 characters are cut to 50", 60, 100, false},
  };
  for (const Case& c : cases) {
    // The window's buffer is larger than the length it allows the query.
    Bytes window(102, kUntouched);
    const std::u32string text(c.characters, U'7');
    const std::size_t written = WriteUtf16Le(text, std::span<uint8_t>(window).first(100));
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(window[100], kUntouched) << c.name;
    EXPECT_EQ(window[101], kUntouched) << c.name;
    // Both bytes must be checked, because the high byte of '7' is 0 as well: with 50 characters
    // byte 98 is 0x37 and byte 99 is 0.
    EXPECT_EQ(window[98] == 0 && window[99] == 0, c.terminated) << c.name;
  }
}

}  // namespace
}  // namespace qtx
