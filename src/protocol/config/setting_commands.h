// The reports one change of a setting sends, in order, with the rules the device's models and
// firmware ask for. The window's handlers and the command line send exactly these.
#pragma once

#include <cstdint>
#include <vector>

#include "config/frequency_pair.h"

namespace qtx {

using Report = std::vector<uint8_t>;

// Outputs enabled: code 1 with 3 (both outputs) or 0.
std::vector<Report> OutputsEnabledReports(uint16_t featureReportLength, bool on);
// OUT1's frequency: code 6; the single-output model drives both stages from it, so code 10
// with the same pair follows.
std::vector<Report> Out1FrequencyReports(uint16_t featureReportLength, FrequencyPair pair,
                                         bool singleOutput);
// OUT2's frequency: code 10.
std::vector<Report> Out2FrequencyReports(uint16_t featureReportLength, FrequencyPair pair);
// OUT1's low power: code 13; the single-output model's one switch sets both stages, so code 14
// with the same value follows.
std::vector<Report> Out1LowPowerReports(uint16_t featureReportLength, bool on, bool singleOutput);
// OUT2's low power: code 14.
std::vector<Report> Out2LowPowerReports(uint16_t featureReportLength, bool on);

// 1PPS and NMEA take OUT1 over; from firmware 1.3 on, that switches OUT1's low power off.
bool Out1ModeForcesLowPowerOff(int16_t firmwareMajor, int16_t firmwareMinor);

}  // namespace qtx
