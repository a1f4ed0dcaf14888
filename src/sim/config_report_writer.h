// The configuration report a simulated device answers a get-feature request with.
#pragma once

#include <cstdint>
#include <vector>

#include "device_settings.h"

namespace qtx::sim {

inline constexpr uint8_t kReportFormatWholeHertz = 0;
inline constexpr uint8_t kReportFormatFrequencyPairs = 1;

// length bytes, report ID 0 first. Format 0 carries the outputs flag and OUT1 in whole hertz;
// format 1 (and any other format byte, laid out the same way) carries every setting the firmware
// of releaseNumber knows. Fields past length are cut off.
std::vector<uint8_t> WriteConfigReport(const DeviceSettings& settings, uint16_t releaseNumber,
                                       uint8_t format, std::size_t length);

}  // namespace qtx::sim
