// qtx-gpsdoctl show, and the texts of the settings on the command line.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "ctl_run.h"
#include "demo_family.h"
#include "exit_codes.h"
#include "setting_text.h"
#include "device/device_family.h"

namespace qtx::ctl::testing {
namespace {

// Runs show against simulated devices and compares its output with the expected text or JSON, then
// checks the text conversions on their own, without a device. The command tests put a device on
// the runner's bus, run the command and check the exit code along with the output. The conversion
// tests go through tables, where a frequency is a count of 1/2^32 Hz steps plus whole hertz, and
// the GNSS systems are bits of a mask. The first test compares the whole text, so a setting added,
// renamed or moved in show must change here too.
TEST(ShowCommand, EverySettingOfTheDemosTwoOutputDevice) {
  CtlRunner ctl;
  sim::AddDemoFamily(ctl.Bus(), {});
  const CtlResult result = ctl.Run({"show", "--serial", "QTX8A10473"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            "serial=QTX8A10473\n"
            "model=QTX-7308\n"
            "manufacturer=QTX Clocks\n"
            "product=QTX-7308 GPSDO\n"
            "firmware=1.08\n"
            "path=/dev/hidraw0\n"
            "single-output=no\n"
            "report-format=1\n"
            "out1=10000000\n"
            "out1-exact=10000000\n"
            "out2=25000000\n"
            "out2-exact=25000000\n"
            "outputs=on\n"
            "fll=off\n"
            "pps=off\n"
            "nmea=off\n"
            "out1-low-power=off\n"
            "out2-low-power=off\n"
            "gnss=gps,sbas,galileo,glonass\n"
            "gnss-mask=71\n"
            "dynmodel=stationary\n"
            "dynmodel-code=2\n"
            "antenna-current=14\n");
  // show only reads.
  EXPECT_TRUE(ctl.Bus().AllHandlesClosedOnce());
}

TEST(ShowCommand, JsonHasFrequenciesAsTextAndNullForWhatTheFirmwareDoesNotReport) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice(
      sim::DeviceIdentity::ForModel(family::kProductId7310, u"QTX00001", 0x0102));
  // The first number counts steps of 1/2^32 Hz: 0x1999999A is 429496730, the count nearest to a
  // tenth, and 429496730 / 4294967296 is 0.1000000000931...
  device.Settings().out1 = {0x1999999A, 25'000'000};
  const CtlResult result = ctl.Run({"show", "--json"});
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  EXPECT_EQ(json["out1"].toString(), "25000000.1");
  // This value needs 56 bits and a double holds 53, so a JSON number would lose digits. toString()
  // gives an empty string for a number, so the check also demands text.
  EXPECT_EQ(json["out1_exact"].toString(), "25000000.1000000000931322574615478515625");
  EXPECT_TRUE(json["single_output"].toBool());
  EXPECT_EQ(json["firmware"].toString(), "1.02");
  for (const char* key : {"out1_low_power", "gnss", "dynmodel", "antenna_current", "nmea"}) {
    // isNull() is false for a missing key, so these keys must be present with the value null.
    EXPECT_TRUE(json[key].isNull()) << key;
  }
  EXPECT_FALSE(json["fll"].toBool());
}

TEST(ShowCommand, AFailedReadIsADeviceError) {
  CtlRunner ctl;
  sim::SimDevice& device = ctl.Bus().AddDevice();
  device.Faults().getFeatureFails = true;
  const CtlResult result = ctl.Run({"show"});
  EXPECT_EQ(result.exitCode, kExitDeviceError);
  // The identity is still printed when the settings cannot be read, but no out1 line with an
  // invented value follows.
  EXPECT_NE(result.out.find("serial=QTX00001\n"), std::string::npos);
  EXPECT_EQ(result.out.find("out1="), std::string::npos);
}

struct ExactCase {
  const char* name;
  FrequencyPair pair;
  const char* shown;
  const char* exact;
};

TEST(SettingText, FrequenciesAsTheWindowShowsThemAndWrittenOutExactly) {
  const ExactCase cases[] = {
      {"whole", {0, 10'000'000}, "10000000", "10000000"},
      {"half", {0x80000000u, 10'000'000}, "10000000.5", "10000000.5"},
      {"a tenth as near as the pair gets",
       {0x1999999Au, 25'000'000},
       "25000000.1",
       "25000000.1000000000931322574615478515625"},
      {"just below the limit",
       {0xFD70A3D7u, 1'600'000'000},
       "1600000000.99",
       "1600000000.98999999999068677425384521484375"},
      {"the smallest step",
       {1, 0},
       "0.00000000023283064365387",
       "0.00000000023283064365386962890625"},
  };
  for (const ExactCase& c : cases) {
    EXPECT_EQ(FrequencyText(c.pair), c.shown) << c.name;
    EXPECT_EQ(ExactFrequencyText(c.pair), c.exact) << c.name;
  }
}

struct GnssTextCase {
  const char* name;
  const char* text;
  // No value means the text is refused, which is different from a mask of 0, a valid selection of
  // no system.
  std::optional<uint8_t> mask;
};

TEST(SettingText, GnssListsInAnyOrder) {
  const GnssTextCase cases[] = {
      {"one", "gps", 0x01},
      {"all but BeiDou", "glonass,galileo,sbas,gps", 0x47},
      {"BeiDou and GLONASS", "beidou,glonass", 0x48},
      {"twice", "gps,gps", 0x01},
      {"empty selection", "", 0x00},
      {"upper case", "GPS", std::nullopt},
      {"empty item", "gps,,sbas", std::nullopt},
      {"trailing comma", "gps,", std::nullopt},
      {"blank", "gps, sbas", std::nullopt},
      {"unknown", "compass", std::nullopt},
  };
  // The names add up bit by bit whatever their order: glonass 0x40, galileo 0x04, sbas 0x02 and
  // gps 0x01 give 0x47, the 71 that show prints above. A name given twice changes nothing.
  for (const GnssTextCase& c : cases) EXPECT_EQ(GnssMaskFromText(c.text), c.mask) << c.name;
  EXPECT_EQ(GnssMaskText(0x4F), "gps,sbas,galileo,beidou,glonass");
  // 0xB0 holds just the bits 0x80, 0x20 and 0x10, which belong to none of the five names, so they
  // leave no trace in the text.
  EXPECT_EQ(GnssMaskText(0xB0), "");
}

TEST(SettingText, DynamicModelKeys) {
  EXPECT_EQ(DynamicModelKey(0), "portable");
  EXPECT_EQ(DynamicModelKey(2), "stationary");
  EXPECT_EQ(DynamicModelKey(8), "airborne");
  EXPECT_EQ(DynamicModelKey(3), "stationary");  // as loading shows an unknown code
  // Keys are matched with their case, as the GNSS names are.
  EXPECT_FALSE(DynamicModelEntryFromKey("Portable").has_value());
}

}  // namespace
}  // namespace qtx::ctl::testing
