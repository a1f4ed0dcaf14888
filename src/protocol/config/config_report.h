// The configuration report, from the device's answer to a get-feature request (the caller's
// HidPlatform::GetFeature) into the settings a load puts into the boxes (window/load_settings.cpp)
// and the command line shows and checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/frequency_pair.h"

namespace qtx {

// The report is received into a zero-filled buffer of this size; later bytes are never read.
inline constexpr std::size_t kConfigReportBufferBytes = 66;

enum class ConfigReportFormat { Format0, Format1, Unknown };

// The settings a report carries; a field without a value was not read (format or firmware).
struct DeviceConfig {
  ConfigReportFormat format = ConfigReportFormat::Unknown;
  uint8_t formatByte = 0;
  std::optional<bool> outputsEnabled;      // format 0: bit 4 of byte 2; format 1: bit 5
  std::optional<int32_t> out1WholeHertz;   // format 0 only: bytes 3 to 6, shown as an integer
  std::optional<FrequencyPair> out1Pair;   // format 1: bytes 3 to 10
  std::optional<FrequencyPair> out2Pair;   // format 1: bytes 11 to 18
  std::optional<bool> fll;                 // format 1: bit 0 of byte 19
  std::optional<bool> pps;                 // format 1: bit 7 of byte 2
  std::optional<bool> out1LowPower;        // format 1, firmware 1.3 on: bit 0 of byte 20
  std::optional<bool> out2LowPower;        // format 1, firmware 1.3 on: bit 0 of byte 21
  std::optional<uint8_t> gnssMask;         // format 1, firmware 1.7 on: byte 22 as read
  std::optional<uint8_t> dynamicModel;     // format 1, firmware 1.7 on: byte 23 as read
  std::optional<uint8_t> antennaCurrent;   // format 1, firmware 1.8 on: byte 24
  std::optional<bool> nmea;                // format 1, firmware 1.8 on: byte 25 non-zero
};

// Bytes 0 to 25 hold every field of format 1; a device that declares a shorter feature report
// leaves the later fields 0.
inline constexpr std::size_t kConfigReportLayoutBytes = 26;

// Why a configuration read gave no report, in words for the user: a device that declares no
// feature report, or what the platform said of the get-feature request (platformReason, its
// LastFailure() right after the request; empty when it keeps no reasons).
std::string ConfigReadFailureText(uint16_t featureReportLength, const std::string& platformReason);

// What a device whose feature report is shorter than the layout loses: the settings read as 0.
// Empty for a report of kConfigReportLayoutBytes or more, and for none at all (a failed read).
std::string ShortConfigReportText(uint16_t featureReportLength);

// Whether two reports carry the same settings: every field but the antenna current, which the
// device measures rather than holds.
bool SameSettings(const DeviceConfig& a, const DeviceConfig& b);

// Decodes report (byte 0 the report ID, byte 1 the format). Bytes past the end of report read
// as 0, as in the zero-filled receive buffer; bytes from kConfigReportBufferBytes on are
// ignored. An unknown format byte gives no fields.
DeviceConfig DecodeConfigReport(std::span<const uint8_t> report, int16_t firmwareMajor,
                                int16_t firmwareMinor);

}  // namespace qtx
