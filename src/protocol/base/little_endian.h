// Little-endian fields as the device's reports and the receiver's messages carry them: the one
// set of byte-order readers and writers of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qtx {

// Readers at a byte offset. The caller makes sure offset + size fits the bytes.
constexpr uint8_t ReadU8(std::span<const uint8_t> bytes, std::size_t offset) {
  return bytes[offset];
}

constexpr int8_t ReadI8(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<int8_t>(bytes[offset]);
}

constexpr uint16_t ReadU16Le(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

constexpr uint32_t ReadU32Le(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

constexpr int32_t ReadI32Le(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<int32_t>(ReadU32Le(bytes, offset));
}

// A writer at a byte offset, the counterpart of ReadU16Le. The caller makes sure offset + 2 fits.
constexpr void WriteU16Le(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A 32-bit word of exactly four bytes.
constexpr uint32_t U32FromLittleEndian(std::span<const uint8_t, 4> bytes) {
  return ReadU32Le(bytes, 0);
}

constexpr std::array<uint8_t, 4> U32ToLittleEndian(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

}  // namespace qtx
