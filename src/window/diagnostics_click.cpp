// The Diagnostics button: the diagnostics page and the identify command.
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <optional>
#include <span>
#include <vector>

#include "frmMain.h"
#include "config/feature_report.h"
#include "device/device_family.h"
#include "diag/diagnostics_address.h"
#include "diag/os_version_source.h"
#include "diag/os_version_text.h"
#include "diag/url_opener.h"

namespace qtx {
namespace {

// The size of the platform's RTL_OSVERSIONINFOEXW, which the system call expects to be told.
constexpr uint32_t kOsVersionRecordSize = 284;

}  // namespace

std::string frmMain::GetActualWindowsVersion() {
  OsVersionRecord record{};
  record.dwOSVersionInfoSize = kOsVersionRecordSize;
  const int32_t status = platform.os->GetVersion(record);
  return OsVersionText(status, record);
}

void frmMain::Diagnostics_Click() {
  DiagnosticsValues values;
  // The serial is a single-byte text (the low bytes of the device's string); encode those bytes.
  values.SerialNumber = SerNo->currentText().toLatin1().toStdString();
  values.Latitude = state.Latitude;
  values.Longitude = state.Longitude;
  values.Altitude = state.Altitude;
  values.FirmwareText = state.FirmwareText;
  values.FirmwareMajor = state.FirmwareMajor;
  values.FirmwareMinor = state.FirmwareMinor;
  values.SatCount = state.SatCount;
  values.CnoSum = state.CnoSum;
  values.Out1Text = Out1Freq->text().toStdString();
  values.Out2Text = Out2Freq->text().toStdString();
  values.StatusFlags = state.StatusFlags;
  values.FllValue = Value(FLL);
  values.ClockDrift = state.ClockDrift;
  values.OsText = GetActualWindowsVersion();
  values.GnssMask = state.GnssMask;
  values.DynamicModelCode = state.DynamicModelCode;
  values.AntennaCurrent = state.AntennaCurrent;
  values.NmeaValue = Value(NMEA);

  // The default-constructed locale is the user's, as the report's number formats ask for.
  OpenInBrowser(DiagnosticsAddress(family::kMakerSite, values, QLocale()));

  if (state.DeviceReady()) {
    const std::optional<std::vector<uint8_t>> report =
        BuildCommand(state.Capabilities.FeatureReportLength, CommandCode::Identify, {});
    if (report) SendFeatureReport(*report);
  }

  if (Out1Freq->isEnabled()) FocusWithCaretAtEnd(Out1Freq);
}

}  // namespace qtx
