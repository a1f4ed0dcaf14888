// Decoding of the receiver's NAV-PVT, NAV-CLOCK and NAV-SAT payloads at their field offsets.
#include "gnss/nav_messages.h"

namespace qtx {

std::optional<NavPvt> DecodeNavPvt(std::span<const uint8_t> payload) {
  if (payload.size() < kNavPvtMinLength) return std::nullopt;
  NavPvt pvt;
  pvt.year = ReadU16Le(payload, 4);
  pvt.month = ReadU8(payload, 6);
  pvt.day = ReadU8(payload, 7);
  pvt.hour = ReadU8(payload, 8);
  pvt.min = ReadU8(payload, 9);
  pvt.sec = ReadU8(payload, 10);
  pvt.valid = ReadU8(payload, 11);
  pvt.tAcc = ReadU32Le(payload, 12);
  pvt.nano = ReadI32Le(payload, 16);
  pvt.lon = ReadI32Le(payload, 24);
  pvt.lat = ReadI32Le(payload, 28);
  pvt.hMSL = ReadI32Le(payload, 36);
  pvt.iTOW = ReadU32Le(payload, 0);
  pvt.fixType = ReadU8(payload, 20);
  pvt.flags = ReadU8(payload, 21);
  pvt.numSV = ReadU8(payload, 23);
  return pvt;
}

bool DateTimeValid(uint8_t valid) { return (valid & 0x07) == 0x07; }

std::optional<uint32_t> DecodeNavITow(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  return ReadU32Le(payload, 0);
}

std::optional<int32_t> DecodeNavClockDrift(std::span<const uint8_t> payload) {
  if (payload.size() < kNavClockMinLength) return std::nullopt;
  return ReadI32Le(payload, 8);
}

std::optional<int32_t> DecodeNavClockBias(std::span<const uint8_t> payload) {
  if (payload.size() < kNavClockMinLength) return std::nullopt;
  return ReadI32Le(payload, 4);
}

std::optional<NavSatHeader> DecodeNavSatHeader(std::span<const uint8_t> payload) {
  if (payload.size() < kNavSatHeaderLength) return std::nullopt;
  return NavSatHeader{ReadU8(payload, 5)};
}

std::optional<NavSatBlock> DecodeNavSatBlock(std::span<const uint8_t> payload, std::size_t n) {
  // numSvs is at most 255, but n comes from the caller: keep the end arithmetic from wrapping.
  const std::size_t max_blocks =
      payload.size() < kNavSatHeaderLength
          ? 0
          : (payload.size() - kNavSatHeaderLength) / kNavSatBlockLength;
  if (n >= max_blocks) return std::nullopt;
  const std::size_t base = kNavSatHeaderLength + kNavSatBlockLength * n;
  return NavSatBlock{ReadU8(payload, base + 2), ReadI8(payload, base + 3),
                     ReadU8(payload, base + 8), ReadU8(payload, base), ReadU8(payload, base + 1)};
}

}  // namespace qtx
