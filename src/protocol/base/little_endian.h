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

// Clipped stores and loads, for a buffer whose length another party chose (a simulated device's
// report of the length the host asked for): a store past the end is skipped, never written, and
// a byte read past the end counts as 0, as in a zero-filled buffer.
inline void PutU8(std::span<uint8_t> out, std::size_t offset, uint8_t value) {
  if (offset < out.size()) out[offset] = value;
}

inline void PutU16(std::span<uint8_t> out, std::size_t offset, uint16_t value) {
  PutU8(out, offset, static_cast<uint8_t>(value));
  PutU8(out, offset + 1, static_cast<uint8_t>(value >> 8));
}

inline void PutU32(std::span<uint8_t> out, std::size_t offset, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) PutU8(out, offset + i, static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutI16(std::span<uint8_t> out, std::size_t offset, int16_t value) {
  PutU16(out, offset, static_cast<uint16_t>(value));
}

inline void PutI32(std::span<uint8_t> out, std::size_t offset, int32_t value) {
  PutU32(out, offset, static_cast<uint32_t>(value));
}

inline uint32_t GetU32(std::span<const uint8_t> in, std::size_t offset) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (offset + i < in.size()) value |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  }
  return value;
}

inline uint16_t GetU16(std::span<const uint8_t> in, std::size_t offset) {
  uint16_t value = 0;
  if (offset < in.size()) value = in[offset];
  if (offset + 1 < in.size()) value = static_cast<uint16_t>(value | (in[offset + 1] << 8));
  return value;
}

}  // namespace qtx
