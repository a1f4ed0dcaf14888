// The factory settings and the commands a factory reset sends to reach them, in the order of the
// window's reset: each setting's own command, with a pause where the device needs one.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config_report.h"
#include "config/gnss_systems.h"
#include "config/setting_commands.h"

namespace qtx {

inline constexpr char kFactoryFrequencyText[] = "10000000";
inline constexpr FrequencyPair kFactoryFrequency{0, 10'000'000};
// GPS, SBAS, Galileo and GLONASS.
inline constexpr uint8_t kFactoryGnssMask =
    kGnssGpsBit | kGnssSbasBit | kGnssGalileoBit | kGnssGlonassBit;
inline constexpr int kFactoryCommandPauseMs = 10;  // gives the device time to take each command

struct FactoryResetStep {
  Report report;
  bool pauseAfter = false;
  bool endsSetting = false;  // the last report of one setting (a single-output pair has two)
};

// The commands for a device whose settings were read as current: the switches that are on are
// switched off first, as the window clears their boxes, then every setting gets its default
// command (low power from firmware 1.3, GNSS and dynamic model from 1.7). OUT1 and OUT2 get
// 10 MHz also when the device was in 1PPS or NMEA mode.
std::vector<FactoryResetStep> FactoryResetSequence(uint16_t featureReportLength,
                                                   int16_t firmwareMajor, int16_t firmwareMinor,
                                                   bool singleOutput, const DeviceConfig& current);

}  // namespace qtx
