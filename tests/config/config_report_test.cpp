// Decoding the configuration report per format and per firmware gate.
#include "config/config_report.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qtx {
namespace {

// A format-1 report with every field non-zero and a distinct value.
const std::vector<uint8_t> kFullFormat1{
    0x00, 0x01,
    0xA0,                                            // outputs enabled, 1PPS on
    0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00,  // OUT1 10000000.5
    0x00, 0x00, 0x00, 0x40, 0x00, 0xCA, 0x9A, 0x3B,  // OUT2 1000000000.25
    0x01,                                            // FLL on
    0x01,                                            // OUT1 low power on
    0xFE,                                            // OUT2 low power: bit 0 clear
    0x4D,                                            // GPS, Galileo, BeiDou, GLONASS
    0x08,                                            // airborne
    0xC8,                                            // antenna current
    0x02,                                            // NMEA on
    0x77, 0x77};                                     // not read

// The three flags name the groups of optional fields that must hold a value at this version. The
// other format 1 fields are asserted for every case, so they have no flag here.
struct GateCase {
  std::string name;
  int16_t major;
  int16_t minor;
  bool lowPower;
  bool gnss;
  bool antennaAndNmea;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is shown by its
// name instead of a dump of the struct's bytes.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class ConfigReportGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(ConfigReportGateTest, Format1FieldsByFirmware) {
  const GateCase& c = GetParam();
  // Every case decodes the same bytes, so a field that appears or disappears between cases can
  // depend only on the version passed here.
  const DeviceConfig config = DecodeConfigReport(kFullFormat1, c.major, c.minor);

  EXPECT_EQ(config.format, ConfigReportFormat::Format1);
  // These compare an optional with a plain value, which fails for an empty optional as well as for
  // a wrong one. The byte 0xA0 has just bits 5 and 7 set, and they carry the outputs and 1PPS
  // switches.
  EXPECT_EQ(config.outputsEnabled, true);
  EXPECT_EQ(config.pps, true);
  // The fraction word comes first and both words are little-endian: 00 00 00 80 gives 0x80000000,
  // half of 2^32, and 80 96 98 00 gives 0x00989680, which is 10000000.
  EXPECT_EQ(config.out1Pair, (FrequencyPair{0x80000000u, 10000000}));
  EXPECT_EQ(config.out2Pair, (FrequencyPair{0x40000000u, 1000000000}));
  EXPECT_EQ(config.fll, true);
  // Whole hertz is a format 0 field, so format 1 leaves it empty instead of filling it from the
  // OUT1 pair.
  EXPECT_FALSE(config.out1WholeHertz.has_value());

  if (c.lowPower) {
    EXPECT_EQ(config.out1LowPower, true);
    // The byte is 0xFE, so a decoder that took any non-zero value as on would fail here.
    EXPECT_EQ(config.out2LowPower, false);
  } else {
    // Empty is different from false: the bytes in the report are non-zero, but firmware below the
    // gate must give no value at all.
    EXPECT_FALSE(config.out1LowPower.has_value());
    EXPECT_FALSE(config.out2LowPower.has_value());
  }
  if (c.gnss) {
    EXPECT_EQ(config.gnssMask, uint8_t{0x4D});
    EXPECT_EQ(config.dynamicModel, uint8_t{8});
  } else {
    EXPECT_FALSE(config.gnssMask.has_value());
    EXPECT_FALSE(config.dynamicModel.has_value());
  }
  if (c.antennaAndNmea) {
    EXPECT_EQ(config.antennaCurrent, uint8_t{0xC8});
    EXPECT_EQ(config.nmea, true);
  } else {
    EXPECT_FALSE(config.antennaCurrent.has_value());
    EXPECT_FALSE(config.nmea.has_value());
  }
}

// The versions stand on both sides of the gates at minor 3, 7 and 8. Minor 16 shows that the
// comparison is numeric. Version 0.9 would pass all three gates by its minor number alone, so its
// empty fields prove that the major number must be 1.
INSTANTIATE_TEST_SUITE_P(
    Firmware, ConfigReportGateTest,
    ::testing::Values(GateCase{"OneTwoReadsUpToFll", 1, 2, false, false, false},
                      GateCase{"OneThreeAddsLowPower", 1, 3, true, false, false},
                      GateCase{"OneSixStillNoGnss", 1, 6, true, false, false},
                      GateCase{"OneSevenAddsGnssAndModel", 1, 7, true, true, false},
                      GateCase{"OneEightAddsAntennaAndNmea", 1, 8, true, true, true},
                      GateCase{"OneTenTextMinorSixteen", 1, 16, true, true, true},
                      GateCase{"TwoZeroPassesNoGate", 2, 0, false, false, false},
                      GateCase{"ZeroNinePassesNoGate", 0, 9, false, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(ConfigReportTest, Format0GivesOutputsAndWholeHertzOnly) {
  std::vector<uint8_t> report(26, 0x55);  // bytes 7 onward are ignored even when non-zero
  report[0] = 0x00;
  report[1] = 0x00;
  report[2] = 0x10;
  report[3] = 0x80;
  report[4] = 0x96;
  report[5] = 0x98;
  report[6] = 0x00;
  // Version 1.8 passes every firmware gate, so the empty fields below are due to the format byte
  // and not to the version.
  const DeviceConfig config = DecodeConfigReport(report, 1, 8);

  EXPECT_EQ(config.format, ConfigReportFormat::Format0);
  EXPECT_EQ(config.outputsEnabled, true);
  // Bytes 3 to 6 are read little-endian: 80 96 98 00 is 0x00989680, or 10000000 Hz. There is no
  // fraction word in this format.
  EXPECT_EQ(config.out1WholeHertz, 10000000);
  EXPECT_FALSE(config.out1Pair.has_value());
  EXPECT_FALSE(config.out2Pair.has_value());
  EXPECT_FALSE(config.fll.has_value());
  EXPECT_FALSE(config.pps.has_value());
  EXPECT_FALSE(config.out1LowPower.has_value());
  EXPECT_FALSE(config.gnssMask.has_value());
  EXPECT_FALSE(config.antennaCurrent.has_value());
  EXPECT_FALSE(config.nmea.has_value());
}

TEST(ConfigReportTest, Format0OutputsBitIsBit4AndWholeHertzIsSigned) {
  // 0xEF has every bit set except bit 4, so a test of any other bit would report the outputs as
  // enabled. The four 0xFF bytes are -1 in two's complement; read as unsigned they would give
  // 4294967295.
  const std::vector<uint8_t> report{0x00, 0x00, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF};
  const DeviceConfig config = DecodeConfigReport(report, 1, 8);
  EXPECT_EQ(config.outputsEnabled, false);
  EXPECT_EQ(config.out1WholeHertz, -1);
}

// Setting the neighbouring bits and clearing the ones that count catches a decoder that tests a
// whole byte or a wrong bit. Byte 19 is FLL, and bytes 20 and 21 are the low power switches of
// OUT1 and OUT2.
TEST(ConfigReportTest, Format1ReadsOnlyTheNamedBits) {
  std::vector<uint8_t> report(26, 0x00);
  report[1] = 0x01;
  report[2] = 0x5F;   // all but bits 5 and 7
  report[19] = 0xFE;  // all but bit 0
  report[20] = 0xFE;
  report[21] = 0x01;
  const DeviceConfig config = DecodeConfigReport(report, 1, 8);
  EXPECT_EQ(config.outputsEnabled, false);
  EXPECT_EQ(config.pps, false);
  EXPECT_EQ(config.fll, false);
  EXPECT_EQ(config.out1LowPower, false);
  EXPECT_EQ(config.out2LowPower, true);
  EXPECT_EQ(config.nmea, false);
}

TEST(ConfigReportTest, UnknownFormatsGiveNoField) {
  for (const uint8_t format : {uint8_t{2}, uint8_t{5}, uint8_t{0xFF}}) {
    // Each pass starts from a fresh copy of the full report, so there is non-zero data behind
    // every field that must stay empty.
    std::vector<uint8_t> report = kFullFormat1;
    report[1] = format;
    const DeviceConfig config = DecodeConfigReport(report, 1, 8);
    // The cast to int makes the failure message show a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(config.format, ConfigReportFormat::Unknown) << int{format};
    EXPECT_EQ(config.formatByte, format);
    EXPECT_FALSE(config.outputsEnabled.has_value());
    EXPECT_FALSE(config.out1WholeHertz.has_value());
    EXPECT_FALSE(config.out1Pair.has_value());
    EXPECT_FALSE(config.out2Pair.has_value());
    EXPECT_FALSE(config.fll.has_value());
    EXPECT_FALSE(config.pps.has_value());
    EXPECT_FALSE(config.out1LowPower.has_value());
    EXPECT_FALSE(config.out2LowPower.has_value());
    EXPECT_FALSE(config.gnssMask.has_value());
    EXPECT_FALSE(config.dynamicModel.has_value());
    EXPECT_FALSE(config.antennaCurrent.has_value());
    EXPECT_FALSE(config.nmea.has_value());
  }
}

TEST(ConfigReportTest, ShortReportReadsMissingBytesAsZero) {
  // Ends inside the OUT2 pair's integer word: its missing bytes and everything after are 0.
  const std::vector<uint8_t> report{0x00, 0x01, 0x20, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96,
                                    0x98, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0xCA};
  const DeviceConfig config = DecodeConfigReport(report, 1, 8);
  EXPECT_EQ(config.format, ConfigReportFormat::Format1);
  EXPECT_EQ(config.outputsEnabled, true);
  EXPECT_EQ(config.out1Pair, (FrequencyPair{0x80000000u, 10000000}));
  // The report stops after byte 16, so the integer word is 00 CA plus two bytes read as zero:
  // 0x0000CA00, or 51712.
  EXPECT_EQ(config.out2Pair, (FrequencyPair{0x40000000u, 0x0000CA00}));
  // From here on the bytes are absent, yet the fields hold false or zero and are not empty. Format
  // and firmware decide whether a field is present; the report's length does not.
  EXPECT_EQ(config.fll, false);
  EXPECT_EQ(config.out1LowPower, false);
  EXPECT_EQ(config.gnssMask, uint8_t{0});
  EXPECT_EQ(config.dynamicModel, uint8_t{0});
  EXPECT_EQ(config.antennaCurrent, uint8_t{0});
  EXPECT_EQ(config.nmea, false);
}

TEST(ConfigReportTest, TwoByteFormat1ReportIsAllZeroFields) {
  const std::vector<uint8_t> report{0x00, 0x01};
  const DeviceConfig config = DecodeConfigReport(report, 1, 8);
  EXPECT_EQ(config.format, ConfigReportFormat::Format1);
  EXPECT_EQ(config.out1Pair, (FrequencyPair{0, 0}));
  EXPECT_EQ(config.out2Pair, (FrequencyPair{0, 0}));
  EXPECT_EQ(config.pps, false);
}

// With no bytes at all, the format byte also reads as zero, which selects format 0. The whole
// hertz value is therefore 0 and not empty.
TEST(ConfigReportTest, EmptyReportIsTheZeroFilledBufferInFormat0) {
  const DeviceConfig config = DecodeConfigReport({}, 1, 8);
  EXPECT_EQ(config.format, ConfigReportFormat::Format0);
  EXPECT_EQ(config.outputsEnabled, false);
  EXPECT_EQ(config.out1WholeHertz, 0);
}

TEST(ConfigReportTest, ReportLongerThanTheBufferDecodesTheSame) {
  std::vector<uint8_t> report = kFullFormat1;
  // The added 0xFF bytes start at index 28, after the last byte that is decoded, so they must not
  // change a field.
  report.resize(4096, 0xFF);
  const DeviceConfig longer = DecodeConfigReport(report, 1, 8);
  EXPECT_EQ(longer.out2Pair, (FrequencyPair{0x40000000u, 1000000000}));
  EXPECT_EQ(longer.nmea, true);
}

}  // namespace
}  // namespace qtx
