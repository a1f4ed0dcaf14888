// The values of a setting change (from the window's handlers and the command line's plans) into
// zero-filled command feature reports, which the callers hand to HidPlatform::SetFeature.
#include "config/feature_report.h"

#include <algorithm>
#include <array>

#include "config/firmware_version.h"

namespace qtx {

namespace {

// Turns one setting change into the ordered list of command reports that carry it. The functions
// returning a list pass their value through BuildOneByteCommand or BuildFrequencyCommand, and both
// end in BuildCommand, which checks the sizes and frames the bytes. A refused command comes back
// as nullopt and Append drops it, so the caller gets an empty list instead of a malformed report.
constexpr uint8_t kBothOutputsOn = 3;

// Appends the report when the device's feature report can carry it.
void Append(std::vector<Report>& reports, std::optional<Report> report) {
  if (report) reports.push_back(std::move(*report));
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildCommand(uint16_t featureReportLength, CommandCode code,
                                                 std::span<const uint8_t> payload) {
  const std::optional<std::size_t> payloadBytes = CommandPayloadBytes(code);
  if (!payloadBytes || payload.size() != *payloadBytes) return std::nullopt;
  // Passing this test leaves room for at least the two header bytes, so the writes and the copy
  // below stay inside the report. A frequency needs 2 + 8 = 10 bytes: a length of 10 passes, 9 is
  // refused.
  if (kCommandHeaderBytes + payload.size() > featureReportLength) return std::nullopt;

  std::vector<uint8_t> report(featureReportLength, 0);
  report[0] = kCommandReportId;
  report[1] = static_cast<uint8_t>(code);
  std::copy(payload.begin(), payload.end(), report.begin() + kCommandHeaderBytes);
  return report;
}

std::optional<std::vector<uint8_t>> BuildOneByteCommand(uint16_t featureReportLength,
                                                        CommandCode code, uint8_t value) {
  // BuildCommand sees this local array through a span and copies it before returning, so no view
  // of it outlives the call.
  const std::array<uint8_t, 1> payload{value};
  return BuildCommand(featureReportLength, code, payload);
}

std::optional<std::vector<uint8_t>> BuildFrequencyCommand(uint16_t featureReportLength,
                                                          CommandCode code, FrequencyPair pair) {
  if (code != CommandCode::Out1Frequency && code != CommandCode::Out2Frequency) {
    return std::nullopt;
  }
  const std::array<uint8_t, kFrequencyPairBytes> payload = EncodeFrequencyPair(pair);
  return BuildCommand(featureReportLength, code, payload);
}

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
  // Both codes have the same payload size, so a given report length yields both reports or
  // neither.
  if (singleOutput) {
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
  // The two reports differ only in the code byte, so a copy keeps the value in byte 2 and the zero
  // fill. A length below 3 leaves the list empty, and front() must not be called then.
  if (singleOutput && !reports.empty()) {
    Report both = reports.front();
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

// With major 1, minor 2 gives false and minor 3 gives true; major 0 or 2 gives false whatever the
// minor.
bool Out1ModeForcesLowPowerOff(int16_t firmwareMajor, int16_t firmwareMinor) {
  return FirmwareAtLeast(firmwareMajor, firmwareMinor, kLowPowerFirmwareMinor);
}

}  // namespace qtx
