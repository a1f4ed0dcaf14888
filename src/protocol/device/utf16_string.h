// Writes text as the UTF-16LE string a HID string query returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qtx {

// Writes text (UTF-32) into out as UTF-16LE, non-BMP characters as surrogate pairs: every
// character that fits whole, then a zero code unit when that fits too. Bytes past the written
// ones are left as they were. Invalid code points become U+FFFD. Returns the bytes written,
// terminator included.
std::size_t WriteUtf16Le(std::u32string_view text, std::span<uint8_t> out);

}  // namespace qtx
