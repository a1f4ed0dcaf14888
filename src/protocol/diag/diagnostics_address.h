// The address of the maker's diagnostics page, with the device's state in its query string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLocale;

namespace qtx {

inline constexpr char kDiagnosticsPath[] = "/diagnostics/7306/diag.php?v=";

// Everything the report carries, read from the window and the state at the moment of the click.
// Texts are UTF-8.
struct DiagnosticsValues {
  std::string SerialNumber;          // the text shown by SerNo
  std::optional<double> Latitude;    // no value before the first NAV-PVT: lat is sent empty
  std::optional<double> Longitude;   // no value before the first NAV-PVT: lon is sent empty
  double Altitude = 0.0;
  std::string FirmwareText;
  int16_t FirmwareMajor = 0;
  int16_t FirmwareMinor = 0;
  int16_t SatCount = 0;
  int16_t CnoSum = 0;
  std::string Out1Text;              // the text of Out1Freq
  std::string Out2Text;              // the text of Out2Freq
  int16_t StatusFlags = 0;           // the device's status byte
  int FllValue = 0;                  // the FLL check box, 0 or 1
  int32_t ClockDrift = 0;
  std::string OsText;
  uint8_t GnssMask = 0;
  uint8_t DynamicModelCode = 0;
  int16_t AntennaCurrent = 0;        // -1 when the device does not report it
  int NmeaValue = 0;                 // the NMEA check box, 0 or 1
};

// site, the path and the query of every value in its fixed order; gnss and dynmodel only with
// firmware 1.7 or later, Iant and nmea only with 1.8 or later. Numbers with a fractional format
// use locale's decimal separator; every value is percent-encoded.
std::string DiagnosticsAddress(std::string_view site, const DiagnosticsValues& values,
                               const QLocale& locale);

}  // namespace qtx
