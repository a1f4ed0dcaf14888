// The factory settings and the commands a factory reset sends to reach them, in the order of the
// window's reset: each setting's own command, with a pause where the device needs one.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config_report.h"
#include "config/feature_report.h"
#include "config/gnss_systems.h"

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

struct FactoryReset {
  std::vector<FactoryResetStep> steps;
  // The frequencies the reset sends: 10 MHz, or from 1PPS or NMEA mode the device's own, which
  // the window's reload after leaving the mode puts back into its frequency boxes.
  FrequencyPair out1 = kFactoryFrequency;
  FrequencyPair out2 = kFactoryFrequency;
};

// The window's factory reset of a device whose settings were read as current, command by
// command: the switches that are on are switched off as their boxes are cleared, then every
// setting gets its default command (low power from firmware 1.3, GNSS and dynamic model from
// 1.7), the constellation boxes are ticked one by one under their exclusion rules, and the
// selection and the model are sent once more. What the window's reloads send (after 1PPS and
// NMEA go off) belongs to loading, not to the reset, and is not part of it.
FactoryReset FactoryResetSequence(uint16_t featureReportLength, int16_t firmwareMajor,
                                  int16_t firmwareMinor, bool singleOutput,
                                  const DeviceConfig& current);

}  // namespace qtx
