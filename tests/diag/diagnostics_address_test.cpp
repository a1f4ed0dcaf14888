// The diagnostics address: key order, firmware-gated keys, number formats and encoded values.
#include "diag/diagnostics_address.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <string>

namespace qtx {
namespace {

// Has no trailing slash, because the path that follows it begins with one.
constexpr char kSite[] = "https://www.qtx-clocks.example";

// These two swap their separators: English writes 4,807.20 where German writes 4.807,20. Together
// they show that the decimal separator follows the locale and that no group separator gets in.
const QLocale kPointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale kCommaLocale(QLocale::German, QLocale::Germany);
// A comma locale whose own minus is U+2212, and one with its own digits and separator U+066B.
const QLocale kTypographicMinusLocale(QLocale::Swedish, QLocale::Sweden);
const QLocale kNativeDigitsLocale(QLocale::Arabic, QLocale::Egypt);

DiagnosticsValues FullValues() {
  DiagnosticsValues v;
  v.SerialNumber = "GP7306A0123";
  v.Latitude = 51.4778;
  v.Longitude = 12.3456;
  v.Altitude = 123.6;
  v.FirmwareText = "1.08";
  v.FirmwareMajor = 1;
  v.FirmwareMinor = 8;
  v.SatCount = 9;
  v.CnoSum = 38;
  v.Out1Text = "10000000";
  v.Out2Text = "12.5";
  v.StatusFlags = 0xC5;
  v.FllValue = 1;
  v.ClockDrift = -123;
  v.OsText = "Windows 11 (v10.0.22000)";
  v.GnssMask = 11;
  v.DynamicModelCode = 2;
  v.AntennaCurrent = 35;
  v.NmeaValue = 0;
  return v;
}

// Changes only the numbers that decide which keys appear. FirmwareText stays 1.08, so the fw value
// is the same in each firmware case and one expected prefix serves them all.
DiagnosticsValues WithFirmware(int16_t major, int16_t minor) {
  DiagnosticsValues v = FullValues();
  v.FirmwareMajor = major;
  v.FirmwareMinor = minor;
  return v;
}

// The 14 keys sent whatever the firmware, from v to os. In the os value spaces become %20 and the
// parentheses %28 and %29.
constexpr char kQueryThroughOs[] =
    "https://www.qtx-clocks.example/diagnostics/7306/diag.php?v=1.10&sn=GP7306A0123"
    "&lat=51.48&lon=12.35&alt=124&fw=1.08&sat=9&cno=38&f1out=10000000&f2out=12.5&flags=C5"
    "&fll=1&tcxo=-123&os=Windows%2011%20%28v10.0.22000%29";

// The four keys added here bring the 14 of the common part to eighteen. The whole address is
// compared, so a change in key order fails as well.
TEST(DiagnosticsAddress, Firmware18CarriesAllEighteenKeysInOrder) {
  EXPECT_EQ(DiagnosticsAddress(kSite, FullValues(), kPointLocale),
            std::string(kQueryThroughOs) + "&gnss=11&dynmodel=2&Iant=35&nmea=0");
}

struct FirmwareCase {
  const char* name;
  int16_t major;
  int16_t minor;
  const char* tail;  // what follows the os value
};

class FirmwareGateTest : public ::testing::TestWithParam<FirmwareCase> {};

// Comparing the whole address also proves that nothing follows the last expected key, which a
// search for single keys would miss.
TEST_P(FirmwareGateTest, AddsOnlyTheKeysTheFirmwareKnows) {
  const FirmwareCase& c = GetParam();
  EXPECT_EQ(DiagnosticsAddress(kSite, WithFirmware(c.major, c.minor), kPointLocale),
            std::string(kQueryThroughOs) + c.tail);
}

// Within major version 1, minor 7 adds gnss and dynmodel, and minor 8 adds Iant and nmea. Minor
// 0x10 is 16 and so still has all four. Versions 2.8 and 0.9 get none, so the major number has to
// equal 1 and a higher one doesn't count as newer.
INSTANTIATE_TEST_SUITE_P(
    Firmware, FirmwareGateTest,
    ::testing::Values(FirmwareCase{"V1_6EndsAtOs", 1, 6, ""},
                      FirmwareCase{"V1_7EndsWithDynmodel", 1, 7, "&gnss=11&dynmodel=2"},
                      FirmwareCase{"V1_10HasAll", 1, 0x10, "&gnss=11&dynmodel=2&Iant=35&nmea=0"},
                      FirmwareCase{"V2_0EndsAtOs", 2, 0, ""},
                      FirmwareCase{"V2_8EndsAtOs", 2, 8, ""},
                      FirmwareCase{"V0_9EndsAtOs", 0, 9, ""},
                      FirmwareCase{"V0_8EndsAtOs", 0, 8, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The text between "&key=" and the next "&" (or the end).
std::string ValueOf(const std::string& address, const std::string& key) {
  // The leading & and the = keep a key from matching inside a longer one or inside a value. The
  // first key, v, follows a ? and therefore can't be found this way.
  const std::string marker = "&" + key + "=";
  const std::size_t start = address.find(marker);
  // Kept apart from the empty string, which means that the key is there without a value, as in
  // &lat=&lon=.
  if (start == std::string::npos) return "<absent>";
  const std::size_t from = start + marker.size();
  const std::size_t end = address.find('&', from);
  // The last key has no & behind it, so its value runs to the end of the address.
  return address.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Each case changes the full values through a plain function, then names the locale, the key to
// read back and its expected encoded text.
struct ValueCase {
  const char* name;
  void (*change)(DiagnosticsValues&);
  const QLocale* locale;
  const char* key;
  const char* expected;
};

class ValueFormatTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueFormatTest, WritesValue) {
  const ValueCase& c = GetParam();
  // Starts from fresh full values, so a case differs from them only in what its change function
  // sets.
  DiagnosticsValues v = FullValues();
  c.change(v);
  EXPECT_EQ(ValueOf(DiagnosticsAddress(kSite, v, *c.locale), c.key), c.expected);
}

// Flags are upper-case hex without leading zeros, while the gnss mask is decimal: 0xFF gives FF in
// one and 255 in the other. Only the decimal separator follows the locale and is then
// percent-encoded: a comma becomes %2C, and U+066B, in UTF-8 D9 AB, becomes %D9%AB. Digits and
// minus stay ASCII. A longitude of -0.1467 gives -0.15, but -0.001467 rounds to zero and loses its
// sign. A missing coordinate keeps its key with an empty value. The lowest tcxo is written as a
// subtraction because 2147483648 doesn't fit an int.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueFormatTest,
    ::testing::Values(
        ValueCase{"Flags5", [](DiagnosticsValues& v) { v.StatusFlags = 5; }, &kPointLocale,
                  "flags", "5"},
        ValueCase{"FlagsC5", [](DiagnosticsValues& v) { v.StatusFlags = 0xC5; }, &kPointLocale,
                  "flags", "C5"},
        ValueCase{"Flags0", [](DiagnosticsValues& v) { v.StatusFlags = 0; }, &kPointLocale,
                  "flags", "0"},
        ValueCase{"FlagsFF", [](DiagnosticsValues& v) { v.StatusFlags = 0xFF; }, &kPointLocale,
                  "flags", "FF"},
        ValueCase{"LatitudePoint", [](DiagnosticsValues&) {}, &kPointLocale, "lat", "51.48"},
        ValueCase{"LongitudePoint", [](DiagnosticsValues&) {}, &kPointLocale, "lon", "12.35"},
        ValueCase{"LatitudeComma", [](DiagnosticsValues&) {}, &kCommaLocale, "lat", "51%2C48"},
        ValueCase{"LongitudeComma", [](DiagnosticsValues&) {}, &kCommaLocale, "lon", "12%2C35"},
        ValueCase{"NegativeLatitudeComma", [](DiagnosticsValues& v) { v.Latitude = -33.8688; },
                  &kCommaLocale, "lat", "-33%2C87"},
        ValueCase{"NegativeLatitudeKeepsAPlainMinus",
                  [](DiagnosticsValues& v) { v.Latitude = -33.8688; }, &kTypographicMinusLocale,
                  "lat", "-33%2C87"},
        ValueCase{"NegativeLongitudeKeepsAPlainMinus",
                  [](DiagnosticsValues& v) { v.Longitude = -0.1467; }, &kTypographicMinusLocale,
                  "lon", "-0%2C15"},
        ValueCase{"NegativeValueThatRoundsToZeroShowsNoMinus",
                  [](DiagnosticsValues& v) { v.Longitude = -0.001467; }, &kTypographicMinusLocale,
                  "lon", "0%2C00"},
        ValueCase{"HalfOfTheLastPlaceRoundsAwayFromZero",
                  [](DiagnosticsValues& v) { v.Latitude = 51.475; }, &kTypographicMinusLocale,
                  "lat", "51%2C48"},
        ValueCase{"NegativeAltitudeKeepsAPlainMinus",
                  [](DiagnosticsValues& v) { v.Altitude = -28.0; }, &kTypographicMinusLocale,
                  "alt", "-28"},
        ValueCase{"LatitudeDigitsStayZeroToNine", [](DiagnosticsValues&) {},
                  &kNativeDigitsLocale, "lat", "51%D9%AB48"},
        ValueCase{"AltitudeDigitsStayZeroToNine", [](DiagnosticsValues&) {},
                  &kNativeDigitsLocale, "alt", "124"},
        ValueCase{"WholeDegreesKeepTwoDecimals", [](DiagnosticsValues& v) { v.Latitude = 48.0; },
                  &kPointLocale, "lat", "48.00"},
        ValueCase{"LatitudeBeforeFirstFixEmpty",
                  [](DiagnosticsValues& v) { v.Latitude.reset(); }, &kPointLocale, "lat", ""},
        ValueCase{"LongitudeBeforeFirstFixEmpty",
                  [](DiagnosticsValues& v) { v.Longitude.reset(); }, &kPointLocale, "lon", ""},
        ValueCase{"AltitudeRoundsToWholeMetres", [](DiagnosticsValues& v) { v.Altitude = 99.4; },
                  &kPointLocale, "alt", "99"},
        ValueCase{"AltitudeNoGroupSeparatorPoint",
                  [](DiagnosticsValues& v) { v.Altitude = 4807.2; }, &kPointLocale, "alt", "4807"},
        ValueCase{"AltitudeNoGroupSeparatorComma",
                  [](DiagnosticsValues& v) { v.Altitude = 4807.2; }, &kCommaLocale, "alt", "4807"},
        ValueCase{"NegativeAltitude", [](DiagnosticsValues& v) { v.Altitude = -28.0; },
                  &kPointLocale, "alt", "-28"},
        ValueCase{"NegativeTcxo", [](DiagnosticsValues& v) { v.ClockDrift = -2147483647 - 1; },
                  &kPointLocale, "tcxo", "-2147483648"},
        ValueCase{"AntennaCurrentNotReported",
                  [](DiagnosticsValues& v) { v.AntennaCurrent = -1; }, &kPointLocale, "Iant", "-1"},
        ValueCase{"GnssMaskHighBit", [](DiagnosticsValues& v) { v.GnssMask = 0xFF; },
                  &kPointLocale, "gnss", "255"},
        ValueCase{"SerialNeedsEncoding",
                  [](DiagnosticsValues& v) { v.SerialNumber = "A B&C=D%E\xE2\x82\xAC"; },
                  &kPointLocale, "sn", "A%20B%26C%3DD%25E%E2%82%AC"},
        ValueCase{"FrequencyTextWithComma",
                  [](DiagnosticsValues& v) { v.Out1Text = "10000000,5"; }, &kCommaLocale, "f1out",
                  "10000000%2C5"},
        ValueCase{"EmptyFrequencyText", [](DiagnosticsValues& v) { v.Out2Text.clear(); },
                  &kPointLocale, "f2out", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticsAddress, HostileSerialCannotAddKeys) {
  DiagnosticsValues v = FullValues();
  // Unencoded, the & would start a second os key ahead of the real one, and the # would turn the
  // rest of the query into a fragment, which browsers don't send to the server.
  v.SerialNumber = "x&os=forged#frag";
  const std::string address = DiagnosticsAddress(kSite, v, kPointLocale);
  EXPECT_EQ(ValueOf(address, "sn"), "x%26os%3Dforged%23frag");
  EXPECT_EQ(address.find('#'), std::string::npos);
  // ValueOf() returns the first match and sn comes before os, so a key slipped in through the
  // serial would be found here instead of the real value.
  EXPECT_EQ(ValueOf(address, "os"), "Windows%2011%20%28v10.0.22000%29");
}

}  // namespace
}  // namespace qtx
