// Decodes the configuration report in format 0 and 1 with its firmware gates.
#include "config/config_report.h"

#include <algorithm>
#include <array>

#include "base/little_endian.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

// Turns the bytes of a configuration report into a DeviceConfig and words the problems of reading
// one. DecodeConfigReport first copies the report into a fixed zero-filled buffer, so its fixed
// offsets stay in range whatever length arrived. The format byte then picks the layout, and the
// firmware version decides which later fields are filled. The text helpers and SameSettings keep
// no state and can be called in any order.
constexpr uint8_t kFormat0OutputsEnabledBit = 0x10;
constexpr uint8_t kFormat1OutputsEnabledBit = 0x20;
// Shares byte 2 with the outputs bit: 0xA0 means outputs on and 1PPS on, 0x20 outputs on only.
constexpr uint8_t kFormat1PpsBit = 0x80;


// A copy of the report as the 66-byte zero-filled receive buffer would hold it.
std::array<uint8_t, kConfigReportBufferBytes> ReceiveBuffer(std::span<const uint8_t> report) {
  std::array<uint8_t, kConfigReportBufferBytes> buffer{};
  // Bounds the copy on both sides: a 20-byte report leaves bytes 20 to 65 at 0, and a 70-byte one
  // loses its last four.
  const std::size_t count = std::min(report.size(), buffer.size());
  std::copy_n(report.begin(), count, buffer.begin());
  return buffer;
}

// Only the lowest bit counts, so 0x02 reads as off, unlike the NMEA byte, where any non-zero value
// is on.
bool Bit0(uint8_t byte) { return (byte & 0x01) != 0; }

}  // namespace

DeviceConfig DecodeConfigReport(std::span<const uint8_t> report, int16_t firmwareMajor,
                                int16_t firmwareMinor) {
  const std::array<uint8_t, kConfigReportBufferBytes> bytes = ReceiveBuffer(report);
  const std::span<const uint8_t> view(bytes);
  DeviceConfig config;
  config.formatByte = bytes[1];

  if (bytes[1] == 0) {
    config.format = ConfigReportFormat::Format0;
    config.outputsEnabled = (bytes[2] & kFormat0OutputsEnabledBit) != 0;
    // Least significant byte first: 80 96 98 00 (hex) gives 0x00989680, which is 10000000 Hz.
    config.out1WholeHertz = static_cast<int32_t>(U32FromLittleEndian(view.subspan<3, 4>()));
    return config;
  }
  // An unknown format keeps its raw byte in formatByte, while every optional field stays empty.
  if (bytes[1] != 1) return config;

  config.format = ConfigReportFormat::Format1;
  config.outputsEnabled = (bytes[2] & kFormat1OutputsEnabledBit) != 0;
  config.pps = (bytes[2] & kFormat1PpsBit) != 0;
  config.out1Pair = ReadFrequencyPair(view, 3);
  // Each pair takes eight bytes, so the second starts at 3 + 8 = 11.
  config.out2Pair = ReadFrequencyPair(view, 11);
  config.fll = Bit0(bytes[19]);
  // Older firmware leaves these fields without a value, which callers can tell apart from a
  // setting that is off.
  if (FirmwareAtLeast(firmwareMajor, firmwareMinor, kLowPowerFirmwareMinor)) {
    config.out1LowPower = Bit0(bytes[20]);
    config.out2LowPower = Bit0(bytes[21]);
  }
  if (FirmwareAtLeast(firmwareMajor, firmwareMinor, kGnssFirmwareMinor)) {
    config.gnssMask = bytes[22];
    config.dynamicModel = bytes[23];
  }
  if (FirmwareAtLeast(firmwareMajor, firmwareMinor, kAntennaNmeaFirmwareMinor)) {
    config.antennaCurrent = bytes[24];
    config.nmea = bytes[25] != 0;
  }
  return config;
}

std::string ConfigReadFailureText(uint16_t featureReportLength, const std::string& platformReason) {
  if (featureReportLength == 0) return "the device declares no feature report";
  if (!platformReason.empty()) return platformReason;
  return "the device refused the get-feature request";
}

std::string ShortConfigReportText(uint16_t featureReportLength) {
  // A length of 0 gets no text here because ConfigReadFailureText already covers it.
  if (featureReportLength == 0 || featureReportLength >= kConfigReportLayoutBytes) return {};
  return "the device's feature report has " + std::to_string(featureReportLength) +
         " bytes, fewer than the " + std::to_string(kConfigReportLayoutBytes) +
         " of the configuration report: the settings past them read as 0";
}

bool SameSettings(const DeviceConfig& a, const DeviceConfig& b) {
  // Optionals compare by presence too: a missing value differs from false or 0. A setting added to
  // DeviceConfig must be added here as well.
  return a.format == b.format && a.formatByte == b.formatByte &&
         a.outputsEnabled == b.outputsEnabled && a.out1WholeHertz == b.out1WholeHertz &&
         a.out1Pair == b.out1Pair && a.out2Pair == b.out2Pair && a.fll == b.fll &&
         a.pps == b.pps && a.out1LowPower == b.out1LowPower && a.out2LowPower == b.out2LowPower &&
         a.gnssMask == b.gnssMask && a.dynamicModel == b.dynamicModel && a.nmea == b.nmea;
}

}  // namespace qtx
