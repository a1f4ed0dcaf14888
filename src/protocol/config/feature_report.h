// Command feature reports, from a setting the user changed to the bytes the window and the command
// line hand to the platform's set-feature: the command codes, the zero-filled framing every
// command shares, and the reports one change of a setting sends, in order, with the rules the
// device's models and firmware ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "config/frequency_pair.h"

namespace qtx {

using Report = std::vector<uint8_t>;

enum class CommandCode : uint8_t {
  OutputsEnabled = 1,   // byte 2: 3 on, 0 off
  Identify = 2,         // no payload: blink the front lights
  GnssSelection = 3,    // byte 2: constellation mask
  DynamicModel = 4,     // byte 2: model code 0, 2 or 8
  Out1Frequency = 6,    // bytes 2 to 9: FrequencyPair
  ReceiverMessage = 8,  // bytes 2 to 13: one UBX message without sync bytes and checksum
  Out2Frequency = 10,   // bytes 2 to 9: FrequencyPair
  FllMode = 11,         // byte 2: 1 on, 0 off
  PpsMode = 12,         // byte 2: 1 on, 0 off
  Out1LowPower = 13,    // byte 2: 1 on, 0 off
  Out2LowPower = 14,    // byte 2: 1 on, 0 off
  NmeaMode = 15,        // byte 2: 1 on, 0 off
};

// Bytes 0 and 1 of every command: report ID 0 and the command code.
inline constexpr std::size_t kCommandHeaderBytes = 2;
inline constexpr uint8_t kCommandReportId = 0;

struct CommandInfo {
  CommandCode code;
  std::size_t payloadBytes;
};

inline constexpr CommandInfo kCommandTable[] = {
    {CommandCode::OutputsEnabled, 1}, {CommandCode::Identify, 0},
    {CommandCode::GnssSelection, 1},  {CommandCode::DynamicModel, 1},
    {CommandCode::Out1Frequency, 8},  {CommandCode::ReceiverMessage, 12},
    {CommandCode::Out2Frequency, 8},  {CommandCode::FllMode, 1},
    {CommandCode::PpsMode, 1},        {CommandCode::Out1LowPower, 1},
    {CommandCode::Out2LowPower, 1},   {CommandCode::NmeaMode, 1},
};

// The payload size of a code from the table; nullopt for a code the program never sends.
constexpr std::optional<std::size_t> CommandPayloadBytes(CommandCode code) {
  for (const CommandInfo& info : kCommandTable) {
    if (info.code == code) return info.payloadBytes;
  }
  return std::nullopt;
}

// The bytes a command fills from byte 0: 3 for one-byte commands, 2 for identify, 10 for the
// frequencies, 14 for the receiver message; a shorter FeatureReportLength cannot carry it.
constexpr std::optional<std::size_t> CommandReportBytes(CommandCode code) {
  const std::optional<std::size_t> payload = CommandPayloadBytes(code);
  if (!payload) return std::nullopt;
  return kCommandHeaderBytes + *payload;
}

// A FeatureReport of exactly featureReportLength bytes: zero-filled, byte 0 = 0, byte 1 = code,
// payload from byte 2. Nullopt, so that nothing is sent, when the report is too short for the
// command, when the payload size is not the code's, or when the code is not in the table.
std::optional<std::vector<uint8_t>> BuildCommand(uint16_t featureReportLength, CommandCode code,
                                                 std::span<const uint8_t> payload);

// A command whose payload is the one byte value (codes 1, 3, 4, 11 to 15).
std::optional<std::vector<uint8_t>> BuildOneByteCommand(uint16_t featureReportLength,
                                                        CommandCode code, uint8_t value);

// A frequency command (code 6 or 10): bytes 2 to 9 = the pair, fraction word first.
std::optional<std::vector<uint8_t>> BuildFrequencyCommand(uint16_t featureReportLength,
                                                          CommandCode code, FrequencyPair pair);

// ----- The reports of one setting change -----

// Outputs enabled: code 1 with 3 (both outputs) or 0.
std::vector<Report> OutputsEnabledReports(uint16_t featureReportLength, bool on);
// OUT1's frequency: code 6; the single-output model drives both stages from it, so code 10
// with the same pair follows.
std::vector<Report> Out1FrequencyReports(uint16_t featureReportLength, FrequencyPair pair,
                                         bool singleOutput);
// OUT2's frequency: code 10.
std::vector<Report> Out2FrequencyReports(uint16_t featureReportLength, FrequencyPair pair);
// OUT1's low power: code 13; the single-output model's one switch sets both stages, so code 14
// with the same value follows.
std::vector<Report> Out1LowPowerReports(uint16_t featureReportLength, bool on, bool singleOutput);
// OUT2's low power: code 14.
std::vector<Report> Out2LowPowerReports(uint16_t featureReportLength, bool on);

// 1PPS and NMEA take OUT1 over; from firmware 1.3 on, that switches OUT1's low power off.
bool Out1ModeForcesLowPowerOff(int16_t firmwareMajor, int16_t firmwareMinor);

}  // namespace qtx
