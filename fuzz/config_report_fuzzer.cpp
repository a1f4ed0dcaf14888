// Fuzzes the configuration-report decoding for every firmware release and report length: the
// first two bytes are the HID release number, the third the report length, the rest the report.
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "config/config_report.h"
#include "config/firmware_version.h"
#include "config/frequency_pair.h"

namespace {

// Byte i as the zero-filled receive buffer holds it.
uint8_t At(std::span<const uint8_t> report, std::size_t i) {
  // Two limits apply: bytes past the report's end read as 0, and so do bytes past the buffer size,
  // even when a longer report carries data there.
  return i < report.size() && i < qtx::kConfigReportBufferBytes ? report[i] : 0;
}

uint32_t Le32At(std::span<const uint8_t> report, std::size_t i) {
  return static_cast<uint32_t>(At(report, i)) | (static_cast<uint32_t>(At(report, i + 1)) << 8) |
         (static_cast<uint32_t>(At(report, i + 2)) << 16) |
         (static_cast<uint32_t>(At(report, i + 3)) << 24);
}

// Takes eight bytes, an unsigned word and then a signed one, so FF FF FF FF in the last four gives
// -1.
qtx::FrequencyPair PairAt(std::span<const uint8_t> report, std::size_t i) {
  return {Le32At(report, i), static_cast<int32_t>(Le32At(report, i + 4))};
}

// Any bit pattern can arrive here, negative or huge, and must still print as non-empty text
// without an exponent.
void CheckShown(const qtx::FrequencyPair& pair) {
  static const QLocale german(QLocale::German, QLocale::Germany);
  for (const QLocale& locale : {QLocale::c(), german}) {
    const QString text = qtx::PairToText(pair, locale);
    FUZZ_CHECK(!text.isEmpty());
    FUZZ_CHECK(!text.contains(QLatin1Char('e')));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Also keeps size - 3 below from wrapping around.
  if (size < 3) return 0;
  // Little-endian: bytes 08 01 give 0x0108 = 264, which must split into major 1 and minor 8.
  const auto release = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const std::size_t length = data[2];
  // The report exactly as long as chosen, so a read past its end is caught; missing bytes are 0.
  std::vector<uint8_t> report(length, 0);
  std::copy_n(data + 3, std::min(length, size - 3), report.begin());

  const qtx::FirmwareVersion firmware = qtx::FirmwareVersionFromRelease(release);
  FUZZ_CHECK(firmware.major == release / 256 && firmware.minor == release % 256);
  // The dot stands third from the end, so the minor part takes two characters even at 255. The
  // size test comes first to keep the index from underflowing.
  FUZZ_CHECK(firmware.text.size() >= 4 && firmware.text[firmware.text.size() - 3] == '.');

  const qtx::DeviceConfig config = qtx::DecodeConfigReport(report, firmware.major, firmware.minor);
  // A report of fewer than two bytes has format 0 here, not an unknown one.
  const uint8_t format = At(report, 1);
  FUZZ_CHECK(config.formatByte == format);

  const auto gate = [&](int16_t minor) {
    return qtx::FirmwareAtLeast(firmware.major, firmware.minor, minor);
  };
  const bool format1 = format == 1;
  FUZZ_CHECK(config.format == (format == 0 ? qtx::ConfigReportFormat::Format0
                               : format1   ? qtx::ConfigReportFormat::Format1
                                           : qtx::ConfigReportFormat::Unknown));
  // Presence depends on the format and firmware alone, never on the length: a truncated report
  // still yields values, read from zero bytes. Formats above 1 leave these fields empty.
  FUZZ_CHECK(config.outputsEnabled.has_value() == (format <= 1));
  FUZZ_CHECK(config.out1WholeHertz.has_value() == (format == 0));
  FUZZ_CHECK(config.out1Pair.has_value() == format1);
  FUZZ_CHECK(config.out2Pair.has_value() == format1);
  FUZZ_CHECK(config.fll.has_value() == format1);
  FUZZ_CHECK(config.pps.has_value() == format1);
  FUZZ_CHECK(config.out1LowPower.has_value() == (format1 && gate(3)));
  FUZZ_CHECK(config.out2LowPower.has_value() == (format1 && gate(3)));
  FUZZ_CHECK(config.gnssMask.has_value() == (format1 && gate(7)));
  FUZZ_CHECK(config.dynamicModel.has_value() == (format1 && gate(7)));
  FUZZ_CHECK(config.antennaCurrent.has_value() == (format1 && gate(8)));
  FUZZ_CHECK(config.nmea.has_value() == (format1 && gate(8)));

  if (format == 0) {
    // The output bit differs by format: 0x10 here, 0x20 in format 1.
    FUZZ_CHECK(*config.outputsEnabled == ((At(report, 2) & 0x10) != 0));
    FUZZ_CHECK(*config.out1WholeHertz == static_cast<int32_t>(Le32At(report, 3)));
  }
  if (format1) {
    FUZZ_CHECK(*config.outputsEnabled == ((At(report, 2) & 0x20) != 0));
    FUZZ_CHECK(*config.pps == ((At(report, 2) & 0x80) != 0));
    FUZZ_CHECK(*config.out1Pair == PairAt(report, 3));
    // The first pair fills bytes 3 to 10, so the second starts at 11 and ends just before the flag
    // byte at 19.
    FUZZ_CHECK(*config.out2Pair == PairAt(report, 11));
    FUZZ_CHECK(*config.fll == ((At(report, 19) & 1) != 0));
    if (config.gnssMask) FUZZ_CHECK(*config.gnssMask == At(report, 22));
    if (config.dynamicModel) FUZZ_CHECK(*config.dynamicModel == At(report, 23));
    if (config.antennaCurrent) FUZZ_CHECK(*config.antennaCurrent == At(report, 24));
    // Any nonzero byte counts as true, so 2 is true here, while byte 19 above is judged by its
    // lowest bit and 2 gives false.
    if (config.nmea) FUZZ_CHECK(*config.nmea == (At(report, 25) != 0));
    // The loaded frequencies go into the boxes as text.
    CheckShown(*config.out1Pair);
    CheckShown(*config.out2Pair);
  }
  return 0;
}
