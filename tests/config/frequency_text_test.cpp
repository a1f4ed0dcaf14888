// Typed frequency text: the numeric test under several locales, the exact pair, the range.
#include "config/frequency_pair.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include "config/feature_report.h"

namespace qtx {
namespace {

// Checks the path from typed frequency text to device bytes. The text is read under a locale into
// an exact decimal and a double, both are held against the range from 0.9 up to but not including
// 1600000001, and the exact decimal becomes a fraction word and an integer word. Table rows run
// that path end to end; later tests take parsing, range, conversion and command building singly,
// and a random run compares the pair with the double.
enum class Loc { English, German, Swedish, Arabic, French, SwissGerman, India };

// Language and territory are both given because separators depend on both: German for Germany
// groups with a point, German for Switzerland with U+2019.
QLocale LocaleOf(Loc loc) {
  switch (loc) {
    case Loc::English: return QLocale(QLocale::English, QLocale::UnitedStates);
    case Loc::German: return QLocale(QLocale::German, QLocale::Germany);
    case Loc::Swedish: return QLocale(QLocale::Swedish, QLocale::Sweden);
    case Loc::Arabic: return QLocale(QLocale::Arabic, QLocale::Egypt);
    case Loc::French: return QLocale(QLocale::French, QLocale::France);
    case Loc::SwissGerman: return QLocale(QLocale::German, QLocale::Switzerland);
    case Loc::India: return QLocale(QLocale::English, QLocale::India);
  }
  return QLocale::c();
}

using Bytes = std::vector<uint8_t>;

// The locale belongs to the row because the same characters change meaning with it: 10000000.5 is
// accepted under English and refused under German.
struct TextCase {
  // Becomes part of the GoogleTest name, so it must be unique within its table and hold only
  // letters, digits and underscores.
  std::string name;
  Loc locale;
  QString text;
  std::optional<Bytes> pairBytes;  // nullopt: rejected, the box turns red
};

// GoogleTest finds this by argument-dependent lookup and prints just the row's name, not a text
// that can run to 5000 digits.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FrequencyTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FrequencyTextTest, PairBytesOrRejected) {
  const TextCase& c = GetParam();
  const std::optional<FrequencyPair> pair = FrequencyPairFromText(c.text, LocaleOf(c.locale));
  if (!c.pairBytes) {
    EXPECT_FALSE(pair.has_value()) << c.text.toStdString();
    return;
  }
  // Must be the ASSERT form: it leaves the test on an empty result, before the next line
  // dereferences it.
  ASSERT_TRUE(pair.has_value()) << c.text.toStdString();
  const auto bytes = EncodeFrequencyPair(*pair);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), *c.pairBytes);
}

// Bytes 0 to 3 hold the fraction in units of 2^-32 and bytes 4 to 7 the whole hertz, least
// significant byte first: 10000000 is 0x00989680, stored as 80 96 98 00.
const Bytes kTenMegahertz{0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00};
const Bytes kTenMegahertzAndAHalf{0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00};
const Bytes kOneGigahertz{0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x9A, 0x3B};
const Bytes kPointNineFive{0x33, 0x33, 0x33, 0xF3, 0x00, 0x00, 0x00, 0x00};

// PointOne tells the exact decimal from the double: 0.1 * 2^32 is 429496729.6 and rounds to
// 0x1999999A, whereas doubles near 25000000.1 are 2^-28 apart and would give 0x199999A0. The upper
// limit is excluded, so 1600000000 is the highest integer word.
INSTANTIATE_TEST_SUITE_P(
    Examples, FrequencyTextTest,
    ::testing::Values(
        TextCase{"TenMegahertz", Loc::English, "10000000", kTenMegahertz},
        TextCase{"OneGigahertz", Loc::English, "1000000000", kOneGigahertz},
        TextCase{"EighthHertz", Loc::English, "12345678.125",
                 Bytes{0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00}},
        TextCase{"PointOne", Loc::English, "25000000.1",
                 Bytes{0x9A, 0x99, 0x99, 0x19, 0x40, 0x78, 0x7D, 0x01}},
        TextCase{"LowestAccepted", Loc::English, "0.9",
                 Bytes{0x66, 0x66, 0x66, 0xE6, 0x00, 0x00, 0x00, 0x00}},
        TextCase{"ExactHalf", Loc::English, "10000000.5", kTenMegahertzAndAHalf},
        TextCase{"ExactQuarter", Loc::English, "10000000.25",
                 Bytes{0x00, 0x00, 0x00, 0x40, 0x80, 0x96, 0x98, 0x00}},
        TextCase{"HighestIntegerWord", Loc::English, "1600000000.99",
                 Bytes{0xD7, 0xA3, 0x70, 0xFD, 0x00, 0x10, 0x5E, 0x5F}},
        TextCase{"Below0Point9", Loc::English, "0.89", std::nullopt},
        TextCase{"Negative", Loc::English, "-5", std::nullopt},
        TextCase{"Letters", Loc::English, "abc", std::nullopt},
        TextCase{"Empty", Loc::English, "", std::nullopt},
        TextCase{"UpperLimitItself", Loc::English, "1600000001", std::nullopt},
        TextCase{"UpperLimitWithZeroFraction", Loc::English, "1600000001.0", std::nullopt},
        // The double of this is 1600000001, which the range refuses.
        TextCase{"WithinADoubleOfTheLimit", Loc::English, "1600000000.999999999", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The full decimal text decides the rounding. 2^-33 is half a unit and gives 0, three times that
// is 1.5 units and gives 2, and one more digit past the half gives 1. Length alone is no reason to
// refuse: 5000 zeros and a 1 with exponent 5010 is 10^-5001 * 10^5010, or 1000000000.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FrequencyTextTest,
    ::testing::Values(
        // The fraction rounds to 2^32: word 0, no carry into the integer word.
        TextCase{"FractionRoundsToOneNoCarry", Loc::English, "10000000.99999999999", kTenMegahertz},
        // Exactly half a unit of 2^-32 rounds to the even word, 0 or 2.
        TextCase{"HalfUnitTiesDownToEven", Loc::English,
                 "10000000.000000000116415321826934814453125", kTenMegahertz},
        TextCase{"ThreeHalfUnitsTieUpToEven", Loc::English,
                 "10000000.000000000349245965480804443359375",
                 Bytes{0x02, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}},
        TextCase{"JustAboveAHalfUnitRoundsUp", Loc::English,
                 "10000000.0000000001164153218269348144531251",
                 Bytes{0x01, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00}},
        TextCase{"TieAboveOneHalf", Loc::English, "10000000.500000000349245965480804443359375",
                 Bytes{0x02, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00}},
        TextCase{"ThousandNinesBelowOneHalf", Loc::English,
                 "10000000.4" + QString(1000, u'9'), kTenMegahertzAndAHalf},
        TextCase{"TrailingZerosKeepTheValue", Loc::English,
                 "10000000.5" + QString(3000, u'0'), kTenMegahertzAndAHalf},
        TextCase{"TinyFractionFarDown", Loc::English,
                 "10000000." + QString(5000, u'0') + "1", kTenMegahertz},
        TextCase{"LongFractionWithALargeExponent", Loc::English,
                 "0." + QString(5000, u'0') + "1e5010", kOneGigahertz}),
    [](const auto& info) { return info.param.name; });

// Blanks may surround a number but not split it, digits are needed after e and on at least one
// side of the decimal point, and English commas must set off groups of three in the integer part.
// Some refused rows, such as 0 and 1e10, are well-formed and fail only on the range, so they
// depend on the limits too.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FrequencyTextTest,
    ::testing::Values(
        TextCase{"SurroundingBlanks", Loc::English, " \t10000000 \t", kTenMegahertz},
        TextCase{"PlusSign", Loc::English, "+10000000", kTenMegahertz},
        TextCase{"Exponent", Loc::English, "1e7", kTenMegahertz},
        TextCase{"UpperCaseExponentWithSign", Loc::English, "1E+7", kTenMegahertz},
        TextCase{"NegativeExponent", Loc::English, "100000000e-1", kTenMegahertz},
        TextCase{"FractionAndExponent", Loc::English, "10000000.5e0", kTenMegahertzAndAHalf},
        TextCase{"TrailingDecimalPoint", Loc::English, "10000000.", kTenMegahertz},
        TextCase{"LeadingDecimalPoint", Loc::English, ".95", kPointNineFive},
        TextCase{"GroupedThousands", Loc::English, "10,000,000.5", kTenMegahertzAndAHalf},
        TextCase{"OnlyBlanks", Loc::English, " \t ", std::nullopt},
        TextCase{"OnlyMinus", Loc::English, "-", std::nullopt},
        TextCase{"OnlyPlus", Loc::English, "+", std::nullopt},
        TextCase{"OnlyDecimalPoint", Loc::English, ".", std::nullopt},
        TextCase{"OnlyExponent", Loc::English, "e7", std::nullopt},
        TextCase{"ExponentWithoutDigits", Loc::English, "1e", std::nullopt},
        TextCase{"ExponentSignWithoutDigits", Loc::English, "1e+", std::nullopt},
        TextCase{"TwoSigns", Loc::English, "--10000000", std::nullopt},
        TextCase{"SignAfter", Loc::English, "10000000-", std::nullopt},
        TextCase{"TwoDecimalPoints", Loc::English, "10000000.5.5", std::nullopt},
        TextCase{"InnerBlank", Loc::English, "10 000 000", std::nullopt},
        TextCase{"TrailingText", Loc::English, "10000000Hz", std::nullopt},
        TextCase{"Hexadecimal", Loc::English, "0x989680", std::nullopt},
        TextCase{"Infinity", Loc::English, "inf", std::nullopt},
        TextCase{"NotANumber", Loc::English, "nan", std::nullopt},
        TextCase{"Zero", Loc::English, "0", std::nullopt},
        TextCase{"NegativeZero", Loc::English, "-0", std::nullopt},
        TextCase{"TooLarge", Loc::English, "1e10", std::nullopt},
        TextCase{"HugeExponent", Loc::English, "1e999999999999999999999999", std::nullopt},
        TextCase{"HugeNegativeExponent", Loc::English, "1e-999999999999999999999999", std::nullopt},
        TextCase{"ThousandsOfDigits", Loc::English, "1" + QString(5000, u'0'), std::nullopt},
        TextCase{"GroupOfOneAfterSeparator", Loc::English, "10000000,5", std::nullopt},
        TextCase{"LeadingGroupSeparator", Loc::English, ",100", std::nullopt},
        TextCase{"TrailingGroupSeparator", Loc::English, "100,", std::nullopt},
        TextCase{"DoubledGroupSeparator", Loc::English, "10,,000,000", std::nullopt},
        TextCase{"GroupInTheFraction", Loc::English, "10000000.000,5", std::nullopt},
        TextCase{"ArabicDigitsUnderEnglish", Loc::English, u"\u0661\u0660"_qs, std::nullopt}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Locales, FrequencyTextTest,
    ::testing::Values(
        TextCase{"GermanDecimalComma", Loc::German, "10000000,5", kTenMegahertzAndAHalf},
        TextCase{"GermanGrouped", Loc::German, "10.000.000,5", kTenMegahertzAndAHalf},
        // "." is the German group separator and ".5" is no group of three: refused, not 100000005.
        TextCase{"GermanPointIsNotADecimal", Loc::German, "10000000.5", std::nullopt},
        TextCase{"GermanGroupedWithPointFraction", Loc::German, "10.000.000.5", std::nullopt},
        TextCase{"GermanOneThousand", Loc::German, "1.000",
                 Bytes{0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00}},
        TextCase{"FrenchNarrowSpaceGroups", Loc::French, u"10\u202F000\u202F000,5"_qs,
                 kTenMegahertzAndAHalf},
        TextCase{"SwissApostropheGroups", Loc::SwissGerman, u"10\u2019000\u2019000.5"_qs,
                 kTenMegahertzAndAHalf},
        TextCase{"IndianGrouping", Loc::India, "1,00,00,000.5", kTenMegahertzAndAHalf},
        TextCase{"SwedishMinusSign", Loc::Swedish, u"\u22125"_qs, std::nullopt},
        TextCase{"SwedishExponentMinusSign", Loc::Swedish, u"100000000e\u22121"_qs, kTenMegahertz},
        TextCase{"ArabicDigitsAndSeparators", Loc::Arabic,
                 u"\u0661\u0660\u066C\u0660\u0660\u0660\u066C\u0660\u0660\u0660\u066B\u0665"_qs,
                 kTenMegahertzAndAHalf},
        TextCase{"ArabicLocaleAsciiDigits", Loc::Arabic, u"10000000\u066B5"_qs,
                 kTenMegahertzAndAHalf}),
    [](const auto& info) { return info.param.name; });

// The exact form is a sign, digits and a power of ten, with zeros stripped from both ends. Here
// 0012.3400e+2 is 00123400 with exponent 2 - 4 = -2; dropping two trailing zeros raises the
// exponent to 0 and leaves 1234.
TEST(ParseFrequencyTextTest, ExactDecimalIsNormalized) {
  const auto parsed = ParseFrequencyText(" -0012.3400e+2 ", LocaleOf(Loc::English));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->exact.negative);
  EXPECT_EQ(parsed->exact.digits, "1234");
  EXPECT_EQ(parsed->exact.exponent, 0);
  EXPECT_EQ(parsed->value, -1234.0);

  const auto half = ParseFrequencyText("10000000.50", LocaleOf(Loc::English));
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->exact.digits, "100000005");
  EXPECT_EQ(half->exact.exponent, -1);
}

// A negative number parses, and the range refuses it later. The SwedishMinusSign row alone could
// not tell this from a parse failure.
TEST(ParseFrequencyTextTest, LocaleMinusSignParsesAsNegative) {
  const auto parsed = ParseFrequencyText(u"\u22125"_qs, LocaleOf(Loc::Swedish));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->exact.negative);
  EXPECT_EQ(parsed->value, -5.0);
}

TEST(ParseFrequencyTextTest, DoubleIsTheCorrectlyRoundedExactValue) {
  const QLocale english = LocaleOf(Loc::English);
  EXPECT_EQ(ParseFrequencyText("25000000.1", english)->value, 25000000.1);
  EXPECT_EQ(ParseFrequencyText("0.9", english)->value, 0.9);
  EXPECT_EQ(ParseFrequencyText(u"10.000.000,5"_qs, LocaleOf(Loc::German))->value, 10000000.5);
  // 2^53 + 1 lies halfway between two doubles: ties to even, any later digit rounds up.
  EXPECT_EQ(ParseFrequencyText("9007199254740993", english)->value, 9007199254740992.0);
  // Just above 2^53 doubles are 2 apart, so the tiny tail decides between the two neighbours. A
  // parser that stopped reading after some number of digits would return the lower one.
  EXPECT_EQ(ParseFrequencyText("9007199254740993.0000000000000000000000001", english)->value,
            9007199254740994.0);
  // These exponents do not fit in 64 bits. The parse still succeeds, with infinity or 0 as the
  // double, and leaves the refusal to the range.
  EXPECT_TRUE(std::isinf(ParseFrequencyText("1e999999999999999999999", english)->value));
  EXPECT_EQ(ParseFrequencyText("1e-999999999999999999999", english)->value, 0.0);
}

// The lower bound is included and the upper one is not; nextafter probes the closest double below
// each. NaN makes both < and > false, so a check written as two refusals would let it through.
TEST(FrequencyRangeTest, DoubleBounds) {
  EXPECT_TRUE(InFrequencyRange(0.9));
  EXPECT_FALSE(InFrequencyRange(std::nextafter(0.9, 0.0)));
  EXPECT_TRUE(InFrequencyRange(std::nextafter(1600000001.0, 0.0)));
  EXPECT_FALSE(InFrequencyRange(1600000001.0));
  EXPECT_FALSE(InFrequencyRange(std::nan("")));
}

// Near the limits the two range checks disagree, in opposite directions, and FrequencyPairFromText
// needs both to pass. Dropping either one would let one of these texts through.
TEST(FrequencyRangeTest, DoubleAndExactMustBothBeInRange) {
  const QLocale english = LocaleOf(Loc::English);
  // Rounds to the double 0.9 although the typed value is below it.
  const auto low = ParseFrequencyText("0.8999999999999999999999", english);
  ASSERT_TRUE(low.has_value());
  EXPECT_TRUE(InFrequencyRange(low->value));
  EXPECT_FALSE(InFrequencyRange(low->exact));
  EXPECT_FALSE(FrequencyPairFromText("0.8999999999999999999999", english).has_value());
  // Rounds to the double 1600000001 although the typed value is below it.
  const auto high = ParseFrequencyText("1600000000.99999999999999999999", english);
  ASSERT_TRUE(high.has_value());
  EXPECT_FALSE(InFrequencyRange(high->value));
  EXPECT_TRUE(InFrequencyRange(high->exact));
  EXPECT_FALSE(FrequencyPairFromText("1600000000.99999999999999999999", english).has_value());
}

// Calls the conversion without the parser in front, so its input need not be normalized or valid.
// The value is digits * 10^exponent: 9 with -1 is 0.9, whose fraction word is 0xE6666666.
TEST(PairFromDecimalTest, HandBuiltDecimals) {
  EXPECT_EQ(PairFromDecimal({false, "9", -1}), (FrequencyPair{0xE6666666u, 0}));
  EXPECT_EQ(PairFromDecimal({false, "0001", 7}), (FrequencyPair{0, 10000000}));  // leading zeros
  EXPECT_EQ(PairFromDecimal({false, "16", 8}), (FrequencyPair{0, 1600000000}));
  EXPECT_FALSE(PairFromDecimal({false, "1600000001", 0}).has_value());
  EXPECT_FALSE(PairFromDecimal({true, "1", 7}).has_value());
  EXPECT_FALSE(PairFromDecimal({false, "", 0}).has_value());
  // Reading this only as far as the 1 would give an accepted 10000000.
  EXPECT_FALSE(PairFromDecimal({false, "1x", 7}).has_value());
  // INT64_MAX plus the digit count, or the negation of INT64_MIN, overflows a signed 64-bit
  // integer, so the size has to be settled without such arithmetic.
  EXPECT_FALSE(PairFromDecimal({false, "1", INT64_MAX}).has_value());
  EXPECT_FALSE(PairFromDecimal({false, "1", INT64_MIN}).has_value());
  EXPECT_FALSE(PairFromDecimal({false, "89", -2}).has_value());
}

// Joins text, pair and command report. The eight pair bytes start at index 2, after 0x00 and 0x06,
// and zeros fill the rest up to the requested length of 64.
TEST(FrequencyTextRoadTest, TypedTextToOut1Command) {
  const auto pair = FrequencyPairFromText("10000000", LocaleOf(Loc::English));
  ASSERT_TRUE(pair.has_value());
  const auto report = BuildFrequencyCommand(64, CommandCode::Out1Frequency, *pair);
  ASSERT_TRUE(report.has_value());
  Bytes expected{0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00};
  expected.resize(64, 0);
  EXPECT_EQ(*report, expected);
}

// Random texts from the characters the grammar cares about: no crash, and every accepted
// text's pair lies within rounding of its double (or one below it, when the fraction wrapped).
TEST(FrequencyTextRobustnessTest, RandomTextsAgreeAcrossBothConversions) {
  // Characters of several locales are mixed whatever locale is drawn, so foreign ones occur too.
  // The NUL is an element of its own that std::size counts, not a string terminator.
  const char16_t alphabet[] = {u'0', u'1', u'5', u'9', u'.', u',', u'-', u'+', u'e', u'E',
                               u' ', u'\t', u'\u2212', u'\u00A0', u'\u202F', u'\u2019', u'\u0660',
                               u'\u0665', u'\u066B', u'\u066C', u'\u061C', u'x', u'\0'};
  const Loc locales[] = {Loc::English, Loc::German, Loc::Swedish,
                         Loc::Arabic,  Loc::French, Loc::India};
  // The fixed seed brings up the same texts in each run, so a failure can be repeated.
  std::mt19937 random(7310);
  int accepted = 0;
  for (int i = 0; i < 40000; ++i) {
    const Loc loc = locales[random() % std::size(locales)];
    QString text;
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      // Mostly digits, so that many texts are numbers.
      const char16_t c = random() % 2 ? static_cast<char16_t>(u'0' + random() % 10)
                                      : alphabet[random() % std::size(alphabet)];
      text += QChar(c);
    }
    const QLocale locale = LocaleOf(loc);
    const auto parsed = ParseFrequencyText(text, locale);
    const auto pair = FrequencyPairFromText(text, locale);
    if (!pair) continue;
    ++accepted;
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(InFrequencyRange(parsed->value)) << text.toStdString();
    const double fromPair = PairToDouble(*pair);
    // One unit of the fraction word, plus four times the gap from the double to its lower
    // neighbour. Near 10000000 that gap is 2^-29, eight units of 2^-32, so the double's own
    // rounding outweighs the pair's.
    const double tolerance =
        std::ldexp(1.0, -32) + 4 * std::abs(std::nextafter(parsed->value, 0.0) - parsed->value);
    const double difference = parsed->value - fromPair;
    // The second condition is for the wrapped fraction: 10000000.99999999999 becomes the pair for
    // 10000000, a difference close to 1.
    ASSERT_TRUE(std::abs(difference) <= tolerance || std::abs(difference - 1.0) <= tolerance)
        << text.toStdString() << " " << parsed->value << " " << fromPair;
  }
  // Fails a run that accepts too few texts, in which the checks above would prove little.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace qtx
