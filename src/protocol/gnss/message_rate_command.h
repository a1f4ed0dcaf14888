// The feature report that passes a UBX CFG-MSG message through the device to its receiver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/firmware_version.h"
#include "gnss/nav_messages.h"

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

// The navigation messages of class NAV that loading switches on and closing switches off, in the
// order of their commands: NAV-SAT, NAV-CLOCK, NAV-PVT.
inline constexpr std::array<uint8_t, 3> kNavigationMessageIds{kUbxIdNavSat, kUbxIdNavClock,
                                                              kUbxIdNavPvt};

// The rate loading switches them on with: every solution on firmware 1.0 to 1.2, every tenth
// solution on any other firmware it accepts.
constexpr uint8_t NavigationMessageRate(int16_t firmwareMajor, int16_t firmwareMinor) {
  return FirmwareBefore(firmwareMajor, firmwareMinor, kTenthSolutionFirmwareMinor) ? 1 : 10;
}

// The three CFG-MSG commands for kNavigationMessageIds at rate, in order; none when
// featureReportLength cannot carry them.
std::vector<std::vector<uint8_t>> BuildNavigationRateCommands(uint16_t featureReportLength,
                                                              uint8_t rate);

}  // namespace qtx
