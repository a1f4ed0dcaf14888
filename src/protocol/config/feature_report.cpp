// Builds the zero-filled command feature reports.
#include "config/feature_report.h"

#include <algorithm>
#include <array>

namespace qtx {

std::optional<std::vector<uint8_t>> BuildCommand(uint16_t featureReportLength, CommandCode code,
                                                 std::span<const uint8_t> payload) {
  const std::optional<std::size_t> payloadBytes = CommandPayloadBytes(code);
  if (!payloadBytes || payload.size() != *payloadBytes) return std::nullopt;
  if (kCommandHeaderBytes + payload.size() > featureReportLength) return std::nullopt;

  std::vector<uint8_t> report(featureReportLength, 0);
  report[0] = kCommandReportId;
  report[1] = static_cast<uint8_t>(code);
  std::copy(payload.begin(), payload.end(), report.begin() + kCommandHeaderBytes);
  return report;
}

std::optional<std::vector<uint8_t>> BuildOneByteCommand(uint16_t featureReportLength,
                                                        CommandCode code, uint8_t value) {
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

}  // namespace qtx
