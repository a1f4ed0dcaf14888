// Little-endian stores into device-side byte buffers; out-of-range offsets are skipped, never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qtx::sim {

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

// Reads a little-endian word; bytes past the end of in count as 0, as in a zero-filled buffer.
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

}  // namespace qtx::sim
