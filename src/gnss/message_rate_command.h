// The feature report that passes a UBX CFG-MSG message through the device to its receiver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qtx {

// Command code 8 carrying CFG-MSG: bytes 2 to 13 = 06 01 08 00, messageClass, messageId, rate
// on receiver port 0, then 0 for ports 1 to 5; all later bytes 0. Nullopt, so that nothing is
// sent, when featureReportLength is below 14.
std::optional<std::vector<uint8_t>> BuildMessageRateCommand(uint16_t featureReportLength,
                                                            uint8_t messageClass,
                                                            uint8_t messageId, uint8_t rate);

// Command code 8 carrying a CFG-MSG poll: bytes 2 to 7 = 06 01 02 00, messageClass, messageId.
// The receiver answers with CFG-MSG and the message's rates on its six ports.
std::optional<std::vector<uint8_t>> BuildMessageRatePoll(uint16_t featureReportLength,
                                                         uint8_t messageClass, uint8_t messageId);

// The three navigation messages the window shows, in the order they are switched: NAV-SAT,
// NAV-CLOCK, NAV-PVT (class 0x01).
inline constexpr std::array<uint8_t, 3> kNavigationMessageIds = {0x35, 0x22, 0x07};

// The rate loading switches them on with: every solution for firmware 1.0 to 1.2, every tenth
// for later firmware.
constexpr uint8_t NavigationMessageRate(int16_t firmwareMajor, int16_t firmwareMinor) {
  return (firmwareMajor == 1 && firmwareMinor <= 2) ? 1 : 10;
}

}  // namespace qtx
