// Map search addresses: plain decimals with a point in every locale and never an exponent.
#include "diag/map_link.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace qtx {
namespace {

// Checks the conversion of a coordinate to text and the map address built from two of them. Both
// parameterized suites inherit CommaLocaleTest, so their cases run while Qt, and where possible
// the C library, would write a decimal comma. CoordinateText is tested alone first, including
// values no position can have, and MapSearchAddress then shows the texts placed in the query. The
// host has no slash at its end, because the address continues with "/maps".
constexpr char kHost[] = "https://www.google.com";

struct NumberCase {
  const char* name;
  double value;
  const char* expected;
};

// Runs every case under a comma locale, both Qt's default and the C library's.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Passing nullptr only asks for the current locale. The returned text may be overwritten by
    // the next setlocale call, so it is copied before the loop.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    savedCLocale_ = current ? current : "C";
    // Stops at the first locale that is installed. If there is none, the C library keeps its old
    // setting and only Qt's default uses a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
    }
  }
  // The locale belongs to the whole process, so leaving it changed would affect tests that run
  // later. Qt's default is set to the C locale rather than to its earlier value.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, savedCLocale_.c_str());
    QLocale::setDefault(QLocale::c());
  }

 private:
  std::string savedCLocale_;
};

class CoordinateTextTest : public CommaLocaleTest,
                           public ::testing::WithParamInterface<NumberCase> {};

TEST_P(CoordinateTextTest, WritesPlainDecimal) {
  EXPECT_EQ(CoordinateText(GetParam().value), GetParam().expected);
}

// Values are rounded to 15 significant digits and then written out in full. That hides binary
// noise, so 0.1 + 0.2 gives 0.3, and 123456789012345678 becomes 123456789012346000, with zeros
// filling the places after the fifteenth digit. Negative zero loses its sign, and NaN and infinity
// become 0, so the result can always be read as a number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CoordinateTextTest,
    ::testing::Values(
        NumberCase{"Greenwich", 51.4778161, "51.4778161"},
        NumberCase{"SmallNegative", -0.001467, "-0.001467"},
        NumberCase{"ParisLatitude", 48.8583701, "48.8583701"},
        NumberCase{"ParisLongitude", 2.2944813, "2.2944813"},
        NumberCase{"TenthOfMicroDegree", 1e-7, "0.0000001"},
        NumberCase{"NegativeTenthOfMicroDegree", -1e-7, "-0.0000001"},
        NumberCase{"NanoDegreeScale", 1.5e-9, "0.0000000015"},
        NumberCase{"Zero", 0.0, "0"},
        NumberCase{"NegativeZero", -0.0, "0"},
        NumberCase{"WholeNumber", 180.0, "180"},
        NumberCase{"NegativeWholeNumber", -90.0, "-90"},
        NumberCase{"FifteenSignificantDigits", 179.999999999999, "179.999999999999"},
        NumberCase{"NegativeFifteenDigits", -179.999999999999, "-179.999999999999"},
        NumberCase{"RoundsAtSixteenthDigit", 0.1 + 0.2, "0.3"},
        NumberCase{"RoundsUpAcrossDigits", 179.9999999999999, "180"},
        NumberCase{"OneThird", 1.0 / 3.0, "0.333333333333333"},
        NumberCase{"TwoThirds", 2.0 / 3.0, "0.666666666666667"},
        NumberCase{"TrailingZerosDropped", 12.5, "12.5"},
        NumberCase{"LargeWithoutGrouping", 1234567.25, "1234567.25"},
        NumberCase{"LargeBeyondDigits", 123456789012345678.0, "123456789012346000"},
        NumberCase{"LargeWithoutExponent", 1e21, "1000000000000000000000"},
        NumberCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "0"},
        NumberCase{"Infinity", std::numeric_limits<double>::infinity(), "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoordinateText, ExtremesStayPlainAndBounded) {
  const std::string tiny = CoordinateText(std::numeric_limits<double>::denorm_min());
  // The smallest double is about 4.9e-324, so its plain form is "0." with 323 zeros and up to 15
  // digits, about 340 characters and below the limit of 400.
  EXPECT_EQ(tiny.rfind("0.000", 0), 0u);
  EXPECT_EQ(tiny.find_first_of("eE"), std::string::npos);
  EXPECT_LT(tiny.size(), 400u);
  // The largest double is about 1.8e308, a whole number of 309 digits, so neither a point nor an
  // exponent may appear.
  const std::string huge = CoordinateText(-std::numeric_limits<double>::max());
  EXPECT_EQ(huge.size(), 310u);  // minus sign and 309 digits
  EXPECT_EQ(huge.find_first_of("eE."), std::string::npos);
}

struct AddressCase {
  const char* name;
  double latitude;
  double longitude;
  const char* expected;
};

class MapSearchAddressTest : public CommaLocaleTest,
                             public ::testing::WithParamInterface<AddressCase> {};

// Compares the whole address, so a comma from the locale inside a number would fail the test.
TEST_P(MapSearchAddressTest, BuildsAddress) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(MapSearchAddress(kHost, c.latitude, c.longitude), c.expected);
}

// The comma between the two numbers is the separator and is not encoded, which is why the decimals
// need a point. NearNullIsland combines a value that would normally print with an exponent, 1e-7,
// and a negative zero: the query ends in 0.0000001,0.
INSTANTIATE_TEST_SUITE_P(
    Positions, MapSearchAddressTest,
    ::testing::Values(
        AddressCase{"Greenwich", 51.4778161, -0.001467,
                    "https://www.google.com/maps/search/?api=1&query=51.4778161,-0.001467"},
        AddressCase{"Paris", 48.8583701, 2.2944813,
                    "https://www.google.com/maps/search/?api=1&query=48.8583701,2.2944813"},
        AddressCase{"NearNullIsland", 1e-7, -0.0,
                    "https://www.google.com/maps/search/?api=1&query=0.0000001,0"},
        AddressCase{"SouthWestExtremes", -89.9999999, -179.999999999999,
                    "https://www.google.com/maps/search/?api=1&query=-89.9999999,"
                    "-179.999999999999"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx
