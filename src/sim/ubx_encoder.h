// The receiver's side of the UBX protocol: framing outgoing messages with sync bytes and checksum.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qtx::sim::ubx {

inline constexpr uint8_t kSync1 = 0xB5;
inline constexpr uint8_t kSync2 = 0x62;
inline constexpr std::size_t kFrameOverhead = 8;  // sync 2, class, id, length 2, checksum 2
inline constexpr std::size_t kMaxPayload = 0xFFFF;

inline constexpr uint8_t kClassNav = 0x01;
inline constexpr uint8_t kClassAck = 0x05;
inline constexpr uint8_t kClassCfg = 0x06;
inline constexpr uint8_t kIdNavPvt = 0x07;
inline constexpr uint8_t kIdNavTimeGps = 0x20;
inline constexpr uint8_t kIdNavClock = 0x22;
inline constexpr uint8_t kIdNavSat = 0x35;
inline constexpr uint8_t kIdNavEoe = 0x61;  // end of epoch: after an epoch's last message
inline constexpr uint8_t kIdAckNak = 0x00;
inline constexpr uint8_t kIdAckAck = 0x01;
inline constexpr uint8_t kIdCfgMsg = 0x01;

struct Checksum {
  uint8_t a = 0;
  uint8_t b = 0;
  friend bool operator==(const Checksum&, const Checksum&) = default;
};

// The 8-bit Fletcher checksum over bytes (class, id, length and payload of a frame).
Checksum FletcherChecksum(std::span<const uint8_t> bytes);

// A whole frame: B5 62, class, id, length (LE), payload, checksum A, B. A payload longer than
// the 16-bit length can say is cut to kMaxPayload bytes.
std::vector<uint8_t> EncodeFrame(uint8_t messageClass, uint8_t messageId,
                                 std::span<const uint8_t> payload);

}  // namespace qtx::sim::ubx
