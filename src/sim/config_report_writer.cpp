// Laying out the device's settings in a configuration report, per firmware version.
#include "config_report_writer.h"

#include "base/little_endian.h"

namespace qtx::sim {
namespace {

// Lays a device's settings out at fixed byte offsets in a zero-filled report, so byte 0 is report
// ID 0 and a field the firmware lacks reads as 0. The format byte picks the short layout or the
// full one, and the firmware release decides how far the full one is filled. The outputs flag sits
// on a different bit in each layout.
constexpr uint8_t kFormat0OutputsEnabled = 0x10;
constexpr uint8_t kFormat1OutputsEnabled = 0x20;
constexpr uint8_t kFormat1Pps = 0x80;

void PutFrequency(std::span<uint8_t> out, std::size_t offset, const FrequencyWords& f) {
  PutU32(out, offset, f.fraction);
  PutI32(out, offset + 4, f.integer);
}

}  // namespace

std::vector<uint8_t> WriteConfigReport(const DeviceSettings& s, uint16_t releaseNumber,
                                       uint8_t format, std::size_t length) {
  std::vector<uint8_t> report(length, 0);
  std::span<uint8_t> out(report);
  PutU8(out, 1, format);
  if (format == kReportFormatWholeHertz) {
    PutU8(out, 2, s.outputsEnabled ? kFormat0OutputsEnabled : 0);
    PutI32(out, 3, s.out1.integer);
    return report;
  }
  // Both flags share byte 2: outputs on with PPS gives 0x20 | 0x80 = 0xA0.
  PutU8(out, 2, static_cast<uint8_t>((s.outputsEnabled ? kFormat1OutputsEnabled : 0) |
                                     (s.ppsMode ? kFormat1Pps : 0)));
  // Each frequency takes eight bytes, fraction first: OUT1 fills 3 to 10, OUT2 11 to 18.
  PutFrequency(out, 3, s.out1);
  PutFrequency(out, 11, s.out2);
  PutU8(out, 19, s.fllMode ? 1 : 0);
  if (FirmwareHas(releaseNumber, kLowPowerFirmwareMinor)) {
    PutU8(out, 20, s.out1LowPower ? 1 : 0);
    PutU8(out, 21, s.out2LowPower ? 1 : 0);
  }
  if (FirmwareHas(releaseNumber, kGnssFirmwareMinor)) {
    PutU8(out, 22, s.gnssMask);
    PutU8(out, 23, s.dynamicModel);
  }
  if (FirmwareHas(releaseNumber, kAntennaNmeaFirmwareMinor)) {
    PutU8(out, 24, s.antennaCurrent);
    PutU8(out, 25, s.nmeaMode ? 1 : 0);
  }
  return report;
}

}  // namespace qtx::sim
