// The settings a simulated device keeps in its flash, as its commands set them.
#pragma once

#include <cstdint>

#include "config/firmware_version.h"

namespace qtx::sim {

// An output frequency as the device holds it: integer + fraction / 2^32 hertz.
struct FrequencyWords {
  uint32_t fraction = 0;
  int32_t integer = 0;
  friend bool operator==(const FrequencyWords&, const FrequencyWords&) = default;
};

inline constexpr FrequencyWords kTenMegahertz{0, 10'000'000};

struct DeviceSettings {
  FrequencyWords out1 = kTenMegahertz;
  FrequencyWords out2 = kTenMegahertz;
  bool outputsEnabled = true;
  bool ppsMode = false;   // OUT1 carries 1PPS
  bool nmeaMode = false;  // OUT1 carries NMEA
  bool fllMode = false;
  bool out1LowPower = false;
  bool out2LowPower = false;
  uint8_t gnssMask = 0x47;     // bit n: UBX GNSS id n (GPS, SBAS, Galileo, GLONASS)
  uint8_t dynamicModel = 2;    // UBX dynamic platform: 0 portable, 2 stationary, 8 airborne
  uint8_t antennaCurrent = 12; // mA, as the device measures it
  friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

// Firmware 1.n or later, from the HID release number; later major versions have every field.
constexpr bool FirmwareHas(uint16_t releaseNumber, uint8_t minor) {
  const auto major = static_cast<int16_t>(releaseNumber / 256);
  const auto firmwareMinor = static_cast<int16_t>(releaseNumber % 256);
  return !FirmwareSupported(major) || FirmwareAtLeast(major, firmwareMinor, minor);
}

}  // namespace qtx::sim
