// The text the window makes of a HID string query's UTF-16LE answer.
#include "device/device_string_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qtx {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds raw answer buffers to DeviceStringText and compares the text that comes back. The table
// covers what ends a text (a zero low byte, the end of the buffer, the limit of fifty characters)
// and what becomes of each two-byte unit; Repeat builds the long buffers.
Bytes Repeat(std::size_t count, Bytes unit) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

TEST(DeviceStringTextTest, Texts) {
  struct Case {
    std::string name;
    Bytes buffer;
    QString expected;
  };
  // 102 bytes without a terminator, so only the limit can end this text.
  Bytes fiftyOneChars = Repeat(51, {'x', 0});
  Bytes fullQueryThenZeros = Repeat(50, {'y', 0});
  // Fifty units fill bytes 0 to 99; the terminator lies just behind them.
  fullQueryThenZeros.insert(fullQueryThenZeros.end(), {0, 0});
  const std::vector<Case> cases = {
      {"ascii up to the terminator", {'Q', 0, 'T', 0, 'X', 0, 0, 0, 'Z', 0}, "QTX"},
      {"empty buffer", {}, ""},
      {"terminator first", {0, 0, 'A', 0}, ""},
      {"high bytes are dropped", {0x41, 0x01, 0x42, 0x30, 0, 0}, "AB"},
      {"a zero low byte ends the text even with a high byte", {'A', 0, 0x00, 0x41, 'B', 0}, "A"},
      {"latin-1 bytes become their characters", {0xE9, 0, 0xFF, 0, 0, 0},
       QString(QChar(0xE9)) + QChar(0xFF)},
      {"at most fifty characters", fiftyOneChars, QString(50, QChar('x'))},
      {"a string filling all 100 bytes", fullQueryThenZeros, QString(50, QChar('y'))},
      {"odd size never reads past the end", {'A', 0, 'B'}, "AB"},
      {"markup stays text", {'<', 0, 'b', 0, '>', 0, 0, 0}, "<b>"},
  };
  for (const Case& c : cases) {
    // Not fatal, so one wrong case does not hide the others.
    EXPECT_EQ(DeviceStringText(c.buffer), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qtx
