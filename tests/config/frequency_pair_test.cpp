// The FrequencyPair on the wire and as text in the frequency boxes.
#include "config/frequency_pair.h"

#include <cstdint>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

namespace qtx {
namespace {

// One table serves both directions: the same bytes must read as the pair, and the pair must encode
// to the same bytes.
struct WireCase {
  std::string name;
  std::vector<uint8_t> bytes;
  FrequencyPair pair;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class FrequencyPairWireTest : public ::testing::TestWithParam<WireCase> {};

TEST_P(FrequencyPairWireTest, Reads) {
  const auto pair = ReadFrequencyPair(GetParam().bytes, 0);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(*pair, GetParam().pair);
}

TEST_P(FrequencyPairWireTest, Encodes) {
  const auto bytes = EncodeFrequencyPair(GetParam().pair);
  // The encoded bytes are copied into a vector so that they can be compared with the case's
  // vector, length included.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), GetParam().bytes);
}

// A tenth of a hertz is 429496729.6 steps of 1/2^32, rounded to 429496730, or 0x1999999A, and sent
// low byte first as 9A 99 99 19. The integer word is signed, so -5 is sent as FB FF FF FF.
INSTANTIATE_TEST_SUITE_P(
    Pairs, FrequencyPairWireTest,
    ::testing::Values(
        WireCase{"TenMegahertz", {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}, {0, 10000000}},
        WireCase{"TenMegahertzAndAHalf", {0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00},
                 {0x80000000u, 10000000}},
        WireCase{"TenMegahertzAndAQuarter", {0x00, 0x00, 0x00, 0x40, 0x80, 0x96, 0x98, 0x00},
                 {0x40000000u, 10000000}},
        WireCase{"Fraction25MegahertzPointOne", {0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01},
                 {0x1999999Au, 25000000}},
        WireCase{"NegativeIntegerWord", {0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF},
                 {0xFFFFFFFFu, -5}}),
    [](const auto& info) { return info.param.name; });

TEST(FrequencyPairReadTest, AtAnOffsetInsideALongerReport) {
  const std::vector<uint8_t> report{0x00, 0x01, 0x20, 0x00, 0x00, 0x00, 0x80,
                                    0x80, 0x96, 0x98, 0x00, 0xEE};
  // The pair takes bytes 3 to 10; the 0xEE after it must not be read.
  EXPECT_EQ(ReadFrequencyPair(report, 3), (FrequencyPair{0x80000000u, 10000000}));
}

// A pair needs eight bytes. In a buffer of ten, offset 2 ends exactly at the last byte and offset
// 3 runs one past it. With the largest offset, adding 8 would wrap round to 7 and seem to fit, so
// the bounds check must not rely on that sum.
TEST(FrequencyPairReadTest, RefusesPairsRunningPastTheEnd) {
  const std::vector<uint8_t> bytes(10, 0x11);
  EXPECT_TRUE(ReadFrequencyPair(bytes, 2).has_value());
  EXPECT_FALSE(ReadFrequencyPair(bytes, 3).has_value());
  EXPECT_FALSE(ReadFrequencyPair(bytes, 10).has_value());
  EXPECT_FALSE(ReadFrequencyPair(bytes, 11).has_value());
  EXPECT_FALSE(ReadFrequencyPair(bytes, std::numeric_limits<std::size_t>::max()).has_value());
  EXPECT_FALSE(ReadFrequencyPair({}, 0).has_value());
}

// The fraction always counts upwards from the integer word, even when that is negative:
// {0xFFFFFFFF, -1} is -1 + (2^32 - 1) / 2^32, just below zero. These values are exact in a double,
// so plain equality is right.
TEST(PairToDoubleTest, FractionWordReadSignedThenShifted) {
  EXPECT_EQ(PairToDouble({0x80000000u, 10000000}), 10000000.5);
  EXPECT_EQ(PairToDouble({0x40000000u, 10000000}), 10000000.25);
  EXPECT_EQ(PairToDouble({0xFFFFFFFFu, -1}), -1.0 / 4294967296.0);
  EXPECT_EQ(PairToDouble({0, -5}), -5.0);
}

struct TextCase {
  std::string name;
  FrequencyPair pair;
  QString pointText;  // English
  QString commaText;  // German
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PairToTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PairToTextTest, PointLocale) {
  // Both sides become std::string so that GoogleTest prints a mismatch as readable text.
  EXPECT_EQ(PairToText(GetParam().pair, QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
            GetParam().pointText.toStdString());
}

TEST_P(PairToTextTest, CommaLocale) {
  EXPECT_EQ(PairToText(GetParam().pair, QLocale(QLocale::German)).toStdString(),
            GetParam().commaText.toStdString());
}

// An integer of -5 with a half fraction is -4.5, not -5.5, since the fraction is added. The
// smallest fraction, 1/2^32, rounds to 2.32830643653870e-10 at 15 digits; its last zero is dropped
// and it is written out without an exponent.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairToTextTest,
    ::testing::Values(
        TextCase{"TenMegahertz", {0, 10000000}, "10000000", "10000000"},
        TextCase{"TenMegahertzAndAHalf", {0x80000000u, 10000000}, "10000000.5", "10000000,5"},
        TextCase{"OnePointSixGigahertzAndAQuarter", {0x40000000u, 1600000000}, "1600000000.25",
                 "1600000000,25"},
        TextCase{"EighthHertz", {0x20000000u, 12345678}, "12345678.125", "12345678,125"},
        // 25000000.100000000093 rounds to 15 significant digits.
        TextCase{"PointOneAsSent", {0x1999999Au, 25000000}, "25000000.1", "25000000,1"},
        TextCase{"PointNineAsSent", {0xE6666666u, 0}, "0.899999999906868", "0,899999999906868"},
        TextCase{"SmallestFraction", {1, 0}, "0.00000000023283064365387",
                 "0,00000000023283064365387"},
        TextCase{"Zero", {0, 0}, "0", "0"},
        TextCase{"NegativeWhole", {0, -5}, "-5", "-5"},
        TextCase{"NegativeWithHalf", {0x80000000u, -5}, "-4.5", "-4,5"},
        TextCase{"JustBelowZero", {0xFFFFFFFFu, -1}, "-0.00000000023283064365387",
                 "-0,00000000023283064365387"},
        TextCase{"MostNegative", {0, std::numeric_limits<int32_t>::min()}, "-2147483648",
                 "-2147483648"},
        // 2147483647.99999999977 is 2147483648 at 15 significant digits.
        TextCase{"LargestRoundsUp", {0xFFFFFFFFu, std::numeric_limits<int32_t>::max()},
                 "2147483648", "2147483648"}),
    [](const auto& info) { return info.param.name; });

TEST(PairToTextTest, NeverExponentNorGroupingAndAtMostFifteenDigits) {
  // The fixed seed gives the same pairs on every run, so a failure can be repeated.
  std::mt19937 random(7306);
  const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::French)};
  for (int i = 0; i < 20000; ++i) {
    FrequencyPair pair{static_cast<uint32_t>(random()), static_cast<int32_t>(random())};
    // The remainder is taken while the number is still unsigned, so the integer word becomes -1, 0
    // or 1. Together with the small fractions of the next line, this gives values near zero, where
    // an exponent would be most likely.
    if (i % 4 == 1) pair.integer = static_cast<int32_t>(random() % 3) - 1;  // tiny magnitudes
    if (i % 4 == 2) pair.fraction = static_cast<uint32_t>(random() % 1000);
    for (const QLocale& locale : locales) {
      const QString text = PairToText(pair, locale);
      int significant = 0;
      bool leading = true;
      for (const QChar c : text) {
        // Any other character fails, which rules out an exponent letter, a plus sign and a group
        // separator.
        ASSERT_TRUE(c.isDigit() || c == u'-' || QString(c) == locale.decimalPoint())
            << text.toStdString();
        // Zeros before the first non-zero digit do not count, but later ones do: 0.00125 has three
        // significant digits and 10000000 has eight.
        if (c.isDigit() && (c != u'0' || !leading)) {
          leading = false;
          ++significant;
        }
      }
      ASSERT_LE(significant, 15) << text.toStdString();
      ASSERT_FALSE(text.endsWith(locale.decimalPoint())) << text.toStdString();
      // A final zero is wrong only after a decimal point; a whole number such as 10000000 may end
      // in one.
      if (text.contains(locale.decimalPoint())) {
        ASSERT_FALSE(text.endsWith(u'0')) << text.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace qtx
