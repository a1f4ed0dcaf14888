// The position and UTC captions, in point and comma locales.
#include "gnss/nav_text.h"

#include <gtest/gtest.h>

namespace qtx {
namespace {

// Both locales are passed in explicitly, so the expected texts do not depend on the machine's
// settings.
const QLocale kPoint(QLocale::English, QLocale::UnitedStates);
const QLocale kComma(QLocale::German, QLocale::Germany);

struct PositionCase {
  const char* name;
  int32_t lat;   // 1e-7 degree, as received
  int32_t lon;
  int32_t hMSL;  // mm
  const char* point;
  const char* comma;
};

// The locale changes the decimal sign but not the ", " between the values, and no group separators
// appear. Ties round away from zero: 46.5 m gives 47 and -2.5 m gives -3. A value that rounds to
// zero loses its minus, as -0.0000001 degree does.
TEST(PositionText, FormatsReceivedPositions) {
  const PositionCase cases[] = {
      {"Greenwich", 514778161, -14670, 45678, " 51.477816, -0.001467, 46", " 51,477816, -0,001467, 46"},
      {"AllZero", 0, 0, 0, " 0.000000, 0.000000, 0", " 0,000000, 0,000000, 0"},
      {"SouthWestBelowSeaLevel", -338567123, -1512153456, -28400,
       " -33.856712, -151.215346, -28", " -33,856712, -151,215346, -28"},
      {"RoundsUpAtTheSixthPlace", 12345678, 9999999, 499, " 1.234568, 1.000000, 0",
       " 1,234568, 1,000000, 0"},
      {"HairSouthOfTheEquatorShowsNoMinus", -1, -4, -400, " 0.000000, 0.000000, 0",
       " 0,000000, 0,000000, 0"},
      {"HalfMetreRoundsAwayFromZero", 0, 0, 46500, " 0.000000, 0.000000, 47",
       " 0,000000, 0,000000, 47"},
      {"NegativeHalfMetre", 0, 0, -2500, " 0.000000, 0.000000, -3", " 0,000000, 0,000000, -3"},
      {"HighAltitudeHasNoGroupSeparator", 0, 1800000000, 12345678,
       " 0.000000, 180.000000, 12346", " 0,000000, 180,000000, 12346"},
      {"SeventhPlaceFiveRoundsAwayFromZero", 514778165, -14675, 45500,
       " 51.477817, -0.001468, 46", " 51,477817, -0,001468, 46"},
      {"TiesStoredJustBelowStillRoundUp", 123456785, 25, 0, " 12.345679, 0.000003, 0",
       " 12,345679, 0,000003, 0"},
      {"SmallestTieAndTheLargestDegrees", 5, -2147483648, 2147483647,
       " 0.000001, -214.748365, 2147484", " 0,000001, -214,748365, 2147484"},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Multiplying by 1e-7 can leave a tie slightly below its decimal value. 123456785 must still
    // give 12.345679, so rounding cannot simply follow the stored binary value.
    const double lat = c.lat * 1e-7;
    const double lon = c.lon * 1e-7;
    const double alt = c.hMSL * 0.001;
    EXPECT_EQ(PositionText(lat, lon, alt, kPoint).toStdString(), c.point);
    EXPECT_EQ(PositionText(lat, lon, alt, kComma).toStdString(), c.comma);
  }
}

// Fields after the year are padded to two digits, so month 3 becomes 03. The text starts with a
// space.
TEST(UtcText, ShowsValidTimeWithTwoDigitFields) {
  NavPvt pvt;
  pvt.year = 2024;
  pvt.month = 3;
  pvt.day = 7;
  pvt.hour = 9;
  pvt.min = 5;
  pvt.sec = 2;
  pvt.valid = 0x37;
  EXPECT_EQ(UtcText(pvt).toStdString(), " 2024.03.07 09:05:02");

  pvt.month = 12;
  pvt.day = 31;
  pvt.hour = 23;
  pvt.min = 59;
  pvt.sec = 60;  // a leap second is shown as sent
  EXPECT_EQ(UtcText(pvt).toStdString(), " 2024.12.31 23:59:60");
}

// No field is clamped or rejected. Two digits is a minimum width, so month 0 becomes 00 and hour
// 100 keeps its three digits; the year is not padded at all, and 7 stays 7.
TEST(UtcText, FieldsOutsideTheirRangeShowAsSent) {
  NavPvt pvt;
  pvt.valid = 0x37;
  pvt.year = 65535;
  pvt.month = 0;
  pvt.day = 255;
  pvt.hour = 100;
  pvt.min = 10;
  pvt.sec = 9;
  EXPECT_EQ(UtcText(pvt).toStdString(), " 65535.00.255 100:10:09");
  pvt.year = 7;
  EXPECT_EQ(UtcText(pvt).toStdString(), " 7.00.255 100:10:09");
}

// The date is plausible throughout, so the valid byte alone decides. 0x03 has date and time but
// not the resolved bit, and still gives Unknown.
TEST(UtcText, UnknownUnlessDateTimeAndResolutionAreValid) {
  NavPvt pvt;
  pvt.year = 2024;
  pvt.month = 3;
  pvt.day = 7;
  for (const uint8_t valid : {0x00, 0x03, 0x05, 0x06, 0xF8}) {
    // The cast makes the trace print a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(valid));
    pvt.valid = valid;
    EXPECT_EQ(UtcText(pvt).toStdString(), " Unknown");
  }
}

}  // namespace
}  // namespace qtx
