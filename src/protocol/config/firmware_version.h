// The firmware version derived from the HID release number, and the firmware gates.
#pragma once

#include <cstdint>
#include <string>

namespace qtx {

struct FirmwareVersion {
  int16_t major = 0;  // release number div 256
  int16_t minor = 0;  // release number mod 256
  std::string text;   // major in decimal, ".", minor as two uppercase hex digits: "1.0A"
};

FirmwareVersion FirmwareVersionFromRelease(uint16_t releaseNumber);

// The firmware gates. Every test of a firmware version in the programs and the simulator is one
// of these.

// A later major version speaks a protocol this program does not know and is refused; major 0
// and 1 are read (major 0 passing no gate).
constexpr bool FirmwareSupported(int16_t major) { return major <= 1; }

// Firmware 1.n or later: major 1 and the minor compared as a number, so 1.10 (minor 16)
// passes the gate for 1.8; major 0 or 2 pass no gate.
constexpr bool FirmwareAtLeast(int16_t major, int16_t minor, int16_t gateMinor) {
  return major == 1 && minor >= gateMinor;
}

// Firmware 1.0 up to, not including, 1.n: a 1.x without what 1.n brought. Major 0 or 2 is no
// 1.x, so it is neither this nor FirmwareAtLeast.
constexpr bool FirmwareBefore(int16_t major, int16_t minor, int16_t gateMinor) {
  return major == 1 && !FirmwareAtLeast(major, minor, gateMinor);
}

// The firmware 1.n that brought each feature, as the gates compare them.
inline constexpr int16_t kLowPowerFirmwareMinor = 3;     // low power per output
inline constexpr int16_t kTenthSolutionFirmwareMinor = 3;  // navigation at every tenth solution
inline constexpr int16_t kGnssFirmwareMinor = 7;         // GNSS selection and dynamic model
inline constexpr int16_t kAntennaNmeaFirmwareMinor = 8;  // antenna current and NMEA mode

}  // namespace qtx
