// The text of a HID string query (serial number, manufacturer, product) as the window shows it.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qtx {

// The length each string query is given, in bytes: room for 50 UTF-16 code units.
inline constexpr std::size_t kStringQueryLength = 100;
// The buffer a query writes into: two spare zero bytes end a string that fills all 100.
inline constexpr std::size_t kStringBufferSize = kStringQueryLength + 2;
inline constexpr std::size_t kMaxStringChars = kStringQueryLength / 2;

// The low byte of each UTF-16LE code unit up to the first zero, at most 50 of them, each taken
// as a Latin-1 character. Never reads past the end of buffer.
QString DeviceStringText(std::span<const uint8_t> buffer);

}  // namespace qtx
