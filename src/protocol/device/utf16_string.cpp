// Encodes UTF-32 text as zero-terminated UTF-16LE within a byte limit.
#include "device/utf16_string.h"

#include <array>

#include "base/little_endian.h"

namespace qtx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsValidCodePoint(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

std::size_t WriteUtf16Le(std::u32string_view text, std::span<uint8_t> out) {
  std::size_t written = 0;
  for (char32_t c : text) {
    if (!IsValidCodePoint(c)) c = kReplacement;
    std::array<uint16_t, 2> units{};
    std::size_t count = 1;
    if (c < 0x10000) {
      units[0] = static_cast<uint16_t>(c);
    } else {
      const char32_t v = c - 0x10000;
      units[0] = static_cast<uint16_t>(0xD800 + (v >> 10));
      units[1] = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
      count = 2;
    }
    // A pair is never split: half a character would decode as garbage.
    if (out.size() - written < 2 * count) break;
    for (std::size_t i = 0; i < count; ++i) {
      WriteU16Le(out, written, units[i]);
      written += 2;
    }
  }
  if (out.size() - written >= 2) {
    WriteU16Le(out, written, 0);
    written += 2;
  }
  return written;
}

}  // namespace qtx
