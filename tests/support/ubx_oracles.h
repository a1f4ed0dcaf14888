// What the receiver is sent and sends, written out from the protocol and independent of the
// program's encoders: the literal CFG-MSG command reports and UBX framing with its checksum.
// Unit, window and end-to-end tests compare against these.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qtx::testing {

// The 8-bit Fletcher checksum {A, B} over a frame's class, id, length and payload.
inline std::array<uint8_t, 2> UbxChecksum(std::span<const uint8_t> classToPayloadEnd) {
  uint8_t a = 0;
  uint8_t b = 0;
  for (const uint8_t byte : classToPayloadEnd) {
    a = static_cast<uint8_t>(a + byte);
    b = static_cast<uint8_t>(b + a);
  }
  return {a, b};
}

// B5 62, class, id, length (little-endian), payload, checksum A, B.
inline std::vector<uint8_t> UbxFrame(uint8_t messageClass, uint8_t messageId,
                                     std::span<const uint8_t> payload) {
  // Filled in place: GCC 12 warns falsely about inserting into a six-byte vector.
  std::vector<uint8_t> frame(6 + payload.size() + 2);
  frame[0] = 0xB5;
  frame[1] = 0x62;
  frame[2] = messageClass;
  frame[3] = messageId;
  frame[4] = static_cast<uint8_t>(payload.size());
  frame[5] = static_cast<uint8_t>(payload.size() >> 8);
  std::copy(payload.begin(), payload.end(), frame.begin() + 6);
  const auto checksum =
      UbxChecksum(std::span<const uint8_t>(frame).subspan(2, 4 + payload.size()));
  std::copy(checksum.begin(), checksum.end(), frame.end() - 2);
  return frame;
}

// The feature report of length bytes (report ID 0, command 8) that hands the receiver CFG-MSG
// (class 06, id 01, 8 payload bytes) setting messageClass/messageId to rate on port 0 only;
// the receiver's frame goes without sync bytes and checksum, zeros after it.
inline std::vector<uint8_t> RateCommand(uint8_t messageClass, uint8_t messageId, uint8_t rate,
                                        std::size_t length = 65) {
  std::vector<uint8_t> report = {0x00, 0x08, 0x06, 0x01, 0x08, 0x00, messageClass,
                                 messageId, rate, 0x00, 0x00, 0x00, 0x00, 0x00};
  report.resize(length, 0x00);
  return report;
}

// The three rate commands a settings load (and a close) sends: NAV-SAT, NAV-CLOCK, NAV-PVT.
inline std::vector<std::vector<uint8_t>> NavigationRateCommands(uint8_t rate,
                                                                std::size_t length = 65) {
  return {RateCommand(0x01, 0x35, rate, length), RateCommand(0x01, 0x22, rate, length),
          RateCommand(0x01, 0x07, rate, length)};
}

// What the receiver service sends: the three, then NAV-TIMEGPS and NAV-EOE for gpsd.
inline std::vector<std::vector<uint8_t>> ServeRateCommands(uint8_t rate, std::size_t length = 65) {
  std::vector<std::vector<uint8_t>> commands = NavigationRateCommands(rate, length);
  commands.push_back(RateCommand(0x01, 0x20, rate, length));
  commands.push_back(RateCommand(0x01, 0x61, rate, length));
  return commands;
}

}  // namespace qtx::testing
