// The reports of one setting change.
#include "config/setting_commands.h"

#include <optional>

#include "config/feature_report.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

// One command carries the state of both outputs, so the value sent is 3 or 0.
constexpr uint8_t kBothOutputsOn = 3;

// Appends the report when the device's feature report can carry it.
void Append(std::vector<Report>& reports, std::optional<Report> report) {
  // An empty optional adds nothing, so a command that could not be built leaves the list as it
  // was, and a caller can get an empty vector back.
  if (report) reports.push_back(std::move(*report));
}

}  // namespace

std::vector<Report> OutputsEnabledReports(uint16_t featureReportLength, bool on) {
  std::vector<Report> reports;
  Append(reports, BuildOneByteCommand(featureReportLength, CommandCode::OutputsEnabled,
                                      on ? kBothOutputsOn : 0));
  return reports;
}

std::vector<Report> Out1FrequencyReports(uint16_t featureReportLength, FrequencyPair pair,
                                         bool singleOutput) {
  std::vector<Report> reports;
  Append(reports, BuildFrequencyCommand(featureReportLength, CommandCode::Out1Frequency, pair));
  if (singleOutput) {
    // Built on its own from the same pair, and placed after OUT1's report because the list is in
    // sending order.
    Append(reports, BuildFrequencyCommand(featureReportLength, CommandCode::Out2Frequency, pair));
  }
  return reports;
}

std::vector<Report> Out2FrequencyReports(uint16_t featureReportLength, FrequencyPair pair) {
  std::vector<Report> reports;
  Append(reports, BuildFrequencyCommand(featureReportLength, CommandCode::Out2Frequency, pair));
  return reports;
}

std::vector<Report> Out1LowPowerReports(uint16_t featureReportLength, bool on, bool singleOutput) {
  std::vector<Report> reports;
  Append(reports, BuildOneByteCommand(featureReportLength, CommandCode::Out1LowPower, on ? 1 : 0));
  // Without a first report there is nothing to copy, and front() on an empty vector is undefined.
  if (singleOutput && !reports.empty()) {
    Report both = reports.front();
    // Byte 0 is the report ID and byte 1 the command code, so changing byte 1 alone keeps the
    // value: code 13 with 1 is followed by code 14 with 1.
    both[1] = static_cast<uint8_t>(CommandCode::Out2LowPower);
    reports.push_back(std::move(both));
  }
  return reports;
}

std::vector<Report> Out2LowPowerReports(uint16_t featureReportLength, bool on) {
  std::vector<Report> reports;
  Append(reports, BuildOneByteCommand(featureReportLength, CommandCode::Out2LowPower, on ? 1 : 0));
  return reports;
}

bool Out1ModeForcesLowPowerOff(int16_t firmwareMajor, int16_t firmwareMinor) {
  // Firmware 1.3 gives true, 1.2 gives false.
  return FirmwareAtLeast(firmwareMajor, firmwareMinor, kLowPowerFirmwareMinor);
}

}  // namespace qtx
