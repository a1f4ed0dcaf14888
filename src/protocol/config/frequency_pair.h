// An output frequency on its way from a frequency box to the wire and back: typed text read
// under the user's locale into an exact decimal, the 32.32 fixed-point FrequencyPair of that
// decimal, the pair's 8 bytes in a command or in the configuration report, and the pair's text
// as a frequency box shows it after a load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <QLocale>
#include <QString>

namespace qtx {

inline constexpr std::size_t kFrequencyPairBytes = 8;

// Frequency = integer + fraction / 2^32 Hz; on the wire the fraction word comes first.
struct FrequencyPair {
  uint32_t fraction = 0;  // units of 2^-32 Hz
  int32_t integer = 0;    // whole hertz, two's complement

  friend bool operator==(const FrequencyPair&, const FrequencyPair&) = default;
};

// The pair at bytes offset to offset + 7; nullopt when those bytes are not all inside bytes.
std::optional<FrequencyPair> ReadFrequencyPair(std::span<const uint8_t> bytes, std::size_t offset);

// The 8 wire bytes: fraction word then integer word, each little-endian.
std::array<uint8_t, kFrequencyPairBytes> EncodeFrequencyPair(FrequencyPair pair);

// The frequency in double precision: the fraction word read signed, divided by 65536 twice,
// plus 1 when negative, plus the integer word read signed.
double PairToDouble(FrequencyPair pair);

// The pair's frequency as shown in a frequency box: at most 15 significant digits, no trailing
// zeros, no separator for a whole number, the locale's decimal separator and minus sign, no
// group separators and never exponent notation.
QString PairToText(FrequencyPair pair, const QLocale& locale);

// ----- Typed text -----

// value = (negative ? -1 : 1) x digits x 10^exponent. Every typed digit is kept, so the value
// is exactly the typed number; the parser leaves no leading or trailing zeros in digits and an
// empty digits for zero.
struct ExactDecimal {
  bool negative = false;
  std::string digits;    // '0' to '9' only
  int64_t exponent = 0;
};

// One accepted text: value is the exact decimal rounded correctly to the nearest double.
struct ParsedFrequency {
  double value = 0.0;
  ExactDecimal exact;
};

// The numeric test and both conversions. Accepted, under the locale's symbols:
//   [blanks] [sign] mantissa [exponent] [blanks]
// blanks are spaces and tabs; sign is + or -, or the locale's positive or negative sign;
// mantissa is integer digits, optionally the decimal separator and fraction digits, with at
// least one digit in all; digits are ASCII or the locale's own; the locale's group separator
// may stand between integer digits, and where it does the first group has 1 to 3 digits,
// inner groups 2 or 3 and the last exactly 3, so a mistyped decimal point is refused rather
// than read as a different number ("10000000.5" under a "." group separator is rejected);
// exponent is e or E, an optional sign and at least one digit. Anything else: nullopt.
std::optional<ParsedFrequency> ParseFrequencyText(const QString& text, const QLocale& locale);

inline constexpr double kMinFrequencyHz = 0.9;
inline constexpr double kFrequencyLimitHz = 1600000001.0;  // itself rejected

// 0.9 <= v < 1600000001.
bool InFrequencyRange(double v);
// The same range on the exact value.
bool InFrequencyRange(const ExactDecimal& d);

// The pair of d in exact integer arithmetic: integer word floor(d); fraction word the
// fractional part times 2^32 rounded half to even, modulo 2^32 (a fraction that rounds up to
// 2^32 gives 0 without a carry into the integer word). Nullopt unless d is in range.
std::optional<FrequencyPair> PairFromDecimal(const ExactDecimal& d);

// The whole check of a frequency box: a number under the locale whose double and exact value
// are both in range gives its pair; any other text gives nullopt (the box turns red).
std::optional<FrequencyPair> FrequencyPairFromText(const QString& text, const QLocale& locale);

// Why FrequencyPairFromText refuses text, in words for the user (the locale's decimal separator
// and range); empty when it accepts it.
QString FrequencyRefusalText(const QString& text, const QLocale& locale);

}  // namespace qtx
