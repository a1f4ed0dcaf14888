// Decoding of the receiver's NAV-PVT, NAV-CLOCK and NAV-SAT payloads at their field offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/little_endian.h"

namespace qtx {

inline constexpr uint8_t kUbxClassNav = 0x01;
inline constexpr uint8_t kUbxIdNavPvt = 0x07;
inline constexpr uint8_t kUbxIdNavClock = 0x22;
inline constexpr uint8_t kUbxIdNavSat = 0x35;
inline constexpr uint8_t kUbxIdNavTimeGps = 0x20;
inline constexpr uint8_t kUbxIdNavEoe = 0x61;
// The receiver's message-rate message, which sets and reports the rate of another message.
inline constexpr uint8_t kUbxClassCfg = 0x06;
inline constexpr uint8_t kUbxIdCfgMsg = 0x01;

// The NAV-PVT fields the window uses, under their receiver names.
struct NavPvt {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t min = 0;
  uint8_t sec = 0;
  uint8_t valid = 0;  // bit 0 date valid, bit 1 time valid, bit 2 fully resolved
  uint32_t tAcc = 0;  // time accuracy estimate, ns
  int32_t nano = 0;   // fraction of the second, ns, may be negative
  int32_t lon = 0;    // 1e-7 degree
  int32_t lat = 0;    // 1e-7 degree
  int32_t hMSL = 0;   // mm above mean sea level
  uint32_t iTOW = 0;  // ms of the GPS week: the epoch the message belongs to
  uint8_t fixType = 0;  // 0 none, 1 dead reckoning, 2 2D, 3 3D, 4 GNSS + dead reckoning, 5 time
  uint8_t flags = 0;    // bit 0 gnssFixOK
  uint8_t numSV = 0;    // satellites the solution used
  bool gnssFixOK() const { return (flags & 0x01) != 0; }
};

// The last byte read is hMSL's, so a shorter message is ignored.
inline constexpr std::size_t kNavPvtMinLength = 40;
inline constexpr std::size_t kNavClockMinLength = 12;
inline constexpr std::size_t kNavSatHeaderLength = 8;
inline constexpr std::size_t kNavSatBlockLength = 12;

std::optional<NavPvt> DecodeNavPvt(std::span<const uint8_t> payload);

// Date and time count only when date valid, time valid and fully resolved are all set.
bool DateTimeValid(uint8_t valid);

// iTOW, bytes 0 to 3 of every NAV message: the epoch the message belongs to.
std::optional<uint32_t> DecodeNavITow(std::span<const uint8_t> payload);

// NAV-CLOCK clkD, the receiver's clock drift in ns/s.
std::optional<int32_t> DecodeNavClockDrift(std::span<const uint8_t> payload);

// NAV-CLOCK clkB, the receiver's clock bias in ns.
std::optional<int32_t> DecodeNavClockBias(std::span<const uint8_t> payload);

struct NavSatHeader {
  uint8_t numSvs = 0;  // satellite blocks announced; may be more than the payload holds
};

// One satellite block of NAV-SAT, the fields the chart uses.
struct NavSatBlock {
  uint8_t cno = 0;    // dBHz
  int8_t elev = 0;    // degrees
  uint8_t flags = 0;  // lowest byte of the flags word
  uint8_t gnssId = 0;  // UBX GNSS identifier: 0 GPS, 1 SBAS, 2 Galileo, 3 BeiDou, 6 GLONASS
  uint8_t svId = 0;
  bool svUsed() const { return (flags & 0x08) != 0; }
};

std::optional<NavSatHeader> DecodeNavSatHeader(std::span<const uint8_t> payload);
// Block n, or nothing when the block does not lie wholly inside the payload.
std::optional<NavSatBlock> DecodeNavSatBlock(std::span<const uint8_t> payload, std::size_t n);

}  // namespace qtx
