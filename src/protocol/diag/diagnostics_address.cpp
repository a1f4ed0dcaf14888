// The address of the maker's diagnostics page, with the device's state in its query string.
#include "diag/diagnostics_address.h"

#include <QLocale>
#include <QString>

#include "program_version.h"
#include "config/firmware_version.h"
#include "diag/percent_encoding.h"
#include "gnss/nav_text.h"

namespace qtx {
namespace {

// Digits 0 to 9, a plain minus and no grouping; of the locale only the decimal separator.
std::string FixedText(const QLocale& locale, double value, int decimals) {
  return FixedDecimalText(value, decimals, locale).toStdString();
}

std::string OptionalFixedText(const QLocale& locale, const std::optional<double>& value,
                              int decimals) {
  return value ? FixedText(locale, *value, decimals) : std::string();
}

std::string UpperHexText(int16_t value) {
  // The 16-bit pattern, so a byte value gives "0" to "FF" and nothing can print a minus sign.
  return QString::number(static_cast<uint16_t>(value), 16).toUpper().toStdString();
}

void Append(std::string& address, std::string_view key, std::string_view value) {
  address += key;
  address += PercentEncode(value);
}

}  // namespace

std::string DiagnosticsAddress(std::string_view site, const DiagnosticsValues& values,
                               const QLocale& locale) {
  std::string address(site);
  address += kDiagnosticsPath;
  address += PercentEncode(kProgramVersionText);
  Append(address, "&sn=", values.SerialNumber);
  Append(address, "&lat=", OptionalFixedText(locale, values.Latitude, 2));
  Append(address, "&lon=", OptionalFixedText(locale, values.Longitude, 2));
  Append(address, "&alt=", FixedText(locale, values.Altitude, 0));
  Append(address, "&fw=", values.FirmwareText);
  Append(address, "&sat=", std::to_string(values.SatCount));
  Append(address, "&cno=", std::to_string(values.CnoSum));
  Append(address, "&f1out=", values.Out1Text);
  Append(address, "&f2out=", values.Out2Text);
  Append(address, "&flags=", UpperHexText(values.StatusFlags));
  Append(address, "&fll=", std::to_string(values.FllValue));
  Append(address, "&tcxo=", std::to_string(values.ClockDrift));
  Append(address, "&os=", values.OsText);
  if (FirmwareAtLeast(values.FirmwareMajor, values.FirmwareMinor, kGnssFirmwareMinor)) {
    Append(address, "&gnss=", std::to_string(values.GnssMask));
    Append(address, "&dynmodel=", std::to_string(values.DynamicModelCode));
  }
  if (FirmwareAtLeast(values.FirmwareMajor, values.FirmwareMinor, kAntennaNmeaFirmwareMinor)) {
    Append(address, "&Iant=", std::to_string(values.AntennaCurrent));
    Append(address, "&nmea=", std::to_string(values.NmeaValue));
  }
  return address;
}

}  // namespace qtx
