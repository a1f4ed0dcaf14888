// The configuration report a simulated device answers, read through the platform seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_bus.h"
#include "sim_test_support.h"

namespace qtx::sim {
namespace {

using Bytes = std::vector<uint8_t>;

class ConfigReportTest : public ::testing::Test {
 protected:
  // A device with every setting away from zero, so a missing field shows as a zero byte.
  SimDevice& AddConfigured(uint16_t release, uint16_t featureLength = 65) {
    DeviceIdentity identity = DeviceIdentity::ForModel(family::kProductId7308, u"CFG1", release);
    identity.featureReportLength = featureLength;
    SimDevice& device = bus.AddDevice(identity);
    DeviceSettings& s = device.Settings();
    // The first word is the fraction in units of 2^-32 Hz, the second the whole hertz: 0x80000000
    // / 2^32 = 0.5.
    s.out1 = {0x80000000u, 10'000'000};  // 10 000 000.5 Hz
    s.out2 = {0x40000000u, 25'000'000};  // 25 000 000.25 Hz
    s.outputsEnabled = true;
    s.ppsMode = true;
    s.fllMode = true;
    s.out1LowPower = true;
    s.out2LowPower = true;
    s.gnssMask = 0x4D;
    s.dynamicModel = 8;
    s.antennaCurrent = 0x2A;
    s.nmeaMode = true;
    return device;
  }

  // Opens and closes its own handle for one read. The zeroed buffer asks for report id 0 in its
  // first byte. The buffer is returned on failure too, so a caller that cares about the result
  // must pass ok.
  Bytes GetFeature(SimDevice& device, std::size_t length = 65, bool* ok = nullptr) {
    const Handle handle = bus.Open(bus.PathOf(device), false);
    Bytes buffer(length, 0);
    const bool result = bus.GetFeature(handle, buffer);
    if (ok != nullptr) *ok = result;
    bus.Close(handle);
    return buffer;
  }

  // Must stand before bus, which is built from it.
  VirtualClock clock;
  SimBus bus{clock};
};

TEST_F(ConfigReportTest, TenMegahertzPairIsFractionWordThenIntegerWord) {
  SimDevice& device = AddConfigured(0x0108);
  device.Settings().out1 = kTenMegahertz;
  const Bytes report = GetFeature(device);
  // Bytes 3 to 10 hold output 1, each word with its low byte first: 10 000 000 is 0x00989680 and
  // so reads 80 96 98 00.
  EXPECT_EQ(Bytes(report.begin() + 3, report.begin() + 11),
            (Bytes{0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}));
}

TEST_F(ConfigReportTest, HalfHertzIsTheTopBitOfTheFractionWord) {
  SimDevice& device = AddConfigured(0x0108);
  const Bytes report = GetFeature(device);
  EXPECT_EQ(Bytes(report.begin() + 3, report.begin() + 7), (Bytes{0x00, 0x00, 0x00, 0x80}));
  // Output 2 follows in bytes 11 to 18: 0x40000000 / 2^32 is 0.25 Hz, and 25 000 000 is
  // 0x017D7840, sent as 40 78 7D 01.
  EXPECT_EQ(Bytes(report.begin() + 11, report.begin() + 19),
            (Bytes{0x00, 0x00, 0x00, 0x40, 0x40, 0x78, 0x7D, 0x01}));
}

struct GateCase {
  std::string name;
  uint16_t release;
  Bytes first26;  // bytes 0..25; every later byte is 0
};

class FirmwareGateTest : public ConfigReportTest, public ::testing::WithParamInterface<GateCase> {};

// Each case uses the same non-zero settings and changes only the release, so a zero in bytes 20 to
// 25 means that the firmware lacks the field, not that the setting is off.
TEST_P(FirmwareGateTest, FillsOnlyTheFieldsTheFirmwareHas) {
  SimDevice& device = AddConfigured(GetParam().release);
  const Bytes report = GetFeature(device);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 26), GetParam().first26);
  // 65 bytes less the 26 compared above leaves 39.
  EXPECT_EQ(Bytes(report.begin() + 26, report.end()), Bytes(39, 0));
}

// Bytes 0..19 are the same for every format-1 firmware.
#define QTX_COMMON_HEAD 0x00, 0x01, 0xA0, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00, \
                        0x00, 0x00, 0x00, 0x40, 0x40, 0x78, 0x7D, 0x01, 0x01

// The release has its major number in the high byte and its minor in the low one. Bytes 20 and 21
// appear from 1.03, 22 and 23 from 1.07, 24 and 25 from 1.08. 0x0110 is minor 16 and passes every
// gate, while 0x0009 fails them all although its minor is 9, because the major number counts
// first.
INSTANTIATE_TEST_SUITE_P(
    Gates, FirmwareGateTest,
    ::testing::Values(
        GateCase{"Firmware1_02_NoLowPowerNoGnssNoAntenna", 0x0102,
                 {QTX_COMMON_HEAD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        GateCase{"Firmware1_03_LowPower", 0x0103, {QTX_COMMON_HEAD, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
        GateCase{"Firmware1_06_StillNoGnss", 0x0106, {QTX_COMMON_HEAD, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
        GateCase{"Firmware1_07_GnssAndModel", 0x0107, {QTX_COMMON_HEAD, 0x01, 0x01, 0x4D, 0x08, 0x00, 0x00}},
        GateCase{"Firmware1_08_AntennaAndNmea", 0x0108, {QTX_COMMON_HEAD, 0x01, 0x01, 0x4D, 0x08, 0x2A, 0x01}},
        GateCase{"Firmware1_10HexIsMinor16", 0x0110, {QTX_COMMON_HEAD, 0x01, 0x01, 0x4D, 0x08, 0x2A, 0x01}},
        GateCase{"Firmware0_09_BeforeEveryGate", 0x0009,
                 {QTX_COMMON_HEAD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return info.param.name; });

#undef QTX_COMMON_HEAD

TEST_F(ConfigReportTest, FormatZeroCarriesOutputsFlagAndWholeHertzOnly) {
  SimDevice& device = AddConfigured(0x0108);
  device.SetReportFormat(0);
  Bytes expected(65, 0);
  // In this format the enabled outputs show as 0x10 in byte 2, where format 1 has 0xA0. The whole
  // hertz start at byte 3 and the half hertz of output 1 is dropped.
  expected[2] = 0x10;
  expected[3] = 0x80;  // 10 000 000 = 0x00989680
  expected[4] = 0x96;
  expected[5] = 0x98;
  EXPECT_EQ(GetFeature(device), expected);

  device.Settings().outputsEnabled = false;
  // The whole part is signed: -5 is 0xFFFFFFFB, sent as FB FF FF FF. It also makes byte 6
  // non-zero, which 10 000 000 leaves at 0, and so shows that four bytes are sent.
  device.Settings().out1 = {0, -5};
  expected[2] = 0x00;
  expected[3] = 0xFB;
  expected[4] = 0xFF;
  expected[5] = 0xFF;
  expected[6] = 0xFF;
  EXPECT_EQ(GetFeature(device), expected);
}

TEST_F(ConfigReportTest, UnknownFormatByteKeepsTheFormatOneLayout) {
  SimDevice& device = AddConfigured(0x0108);
  device.SetReportFormat(2);
  const Bytes report = GetFeature(device);
  // The format byte is passed on as set, while the flags in byte 2 and the last gated field in
  // byte 25 stay where format 1 has them.
  EXPECT_EQ(report[1], 0x02);
  EXPECT_EQ(report[2], 0xA0);
  EXPECT_EQ(report[25], 0x01);
}

struct LengthCase {
  std::string name;
  uint16_t featureLength;
  std::size_t askedFor;
  // The smaller of featureLength and askedFor: a report of 200 bytes into a buffer of 66 fills 66,
  // a report of 3 into 65 fills 3.
  std::size_t bytesFilled;  // the rest of the caller's buffer keeps its 0xEE
};

class ReportLengthTest : public ConfigReportTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ReportLengthTest, CopiesTheShorterOfReportAndBuffer) {
  const LengthCase& c = GetParam();
  SimDevice& device = AddConfigured(0x0108, c.featureLength);
  const Handle handle = bus.Open(bus.PathOf(device), false);
  // A filler other than zero tells bytes that were never written from bytes reported as 0.
  Bytes buffer(c.askedFor, 0xEE);
  // The first byte carries the report id into the call, so the filler must not stay there; an id
  // other than 0 is refused.
  buffer[0] = 0;
  ASSERT_TRUE(bus.GetFeature(handle, buffer));
  const Bytes full = device.ConfigReport();
  ASSERT_EQ(full.size(), c.featureLength);
  for (std::size_t i = 0; i < c.askedFor; ++i) {
    if (i < c.bytesFilled) {
      EXPECT_EQ(buffer[i], full[i]) << "byte " << i;
    } else {
      EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
    }
  }
  bus.Close(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ReportLengthTest,
    ::testing::Values(LengthCase{"ShortReportOf13CutsTheGatedFields", 13, 66, 13},
                      LengthCase{"ReportOf3", 3, 65, 3},
                      LengthCase{"LongReportOf200IntoSmallBuffer", 200, 66, 66},
                      LengthCase{"ExactLength", 65, 65, 65}),
    [](const auto& info) { return info.param.name; });

// Covers three refusals: a device whose feature report has length 0, a buffer asking for id 3, and
// an empty buffer, which has no id byte at all.
TEST_F(ConfigReportTest, RefusedWithoutFeatureReportOrWithAnotherReportId) {
  SimDevice& none = AddConfigured(0x0108, 0);
  // Starts as true so that the false below must come from the call.
  bool ok = true;
  GetFeature(none, 65, &ok);
  EXPECT_FALSE(ok);

  SimDevice& device = AddConfigured(0x0108);
  const Handle handle = bus.Open(bus.PathOf(device), false);
  Bytes buffer(65, 0);
  buffer[0] = 3;
  EXPECT_FALSE(bus.GetFeature(handle, buffer));
  EXPECT_FALSE(bus.GetFeature(handle, std::span<uint8_t>()));
  bus.Close(handle);
}

TEST_F(ConfigReportTest, InjectedFailureIsCountedAndLeavesTheBufferAlone) {
  SimDevice& device = AddConfigured(0x0108);
  device.Faults().getFeatureFails = true;
  bool ok = true;
  EXPECT_EQ(GetFeature(device, 65, &ok), Bytes(65, 0));
  EXPECT_FALSE(ok);
  device.Faults().getFeatureFails = false;
  GetFeature(device, 65, &ok);
  EXPECT_TRUE(ok);
  // One failed and one successful read: the count includes the attempt that the fault turned down.
  EXPECT_EQ(device.GetFeatureCount(), 2);
}

}  // namespace
}  // namespace qtx::sim
