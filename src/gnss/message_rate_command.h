// The feature report that passes a UBX CFG-MSG message through the device to its receiver.
#pragma once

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

}  // namespace qtx
