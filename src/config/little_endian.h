// Little-endian 32-bit words as the device's reports carry them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qtx {

// The extent of 4 is part of the parameter's type, so no length check is needed here.
constexpr uint32_t U32FromLittleEndian(std::span<const uint8_t, 4> bytes) {
  // Bytes 78 56 34 12 give 0x12345678; widening first keeps the shift by 24 out of signed int.
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

constexpr std::array<uint8_t, 4> U32ToLittleEndian(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

}  // namespace qtx
